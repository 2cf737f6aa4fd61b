// AppKit as the Objective-C++ files see it here: GNUstep's AppKit, which parses as AppKit does
// for what these files call, plus the calls that GNUstep lacks, each marked with the macOS that
// introduced it, so that a call newer than the deployment target and not guarded by @available
// fails to compile.
#include_next <AppKit/AppKit.h>
#include <Availability.h>

// macOS 14's cooperative activation: the active application yields to one that asks.
@interface NSApplication (MacOS14Activation)
- (void)activate API_AVAILABLE(macos(14.0));
@end

// macOS 10.6: a window's style changed after it was made.
@interface NSWindow (MacOS106StyleMask)
- (void)setStyleMask:(NSUInteger)styleMask API_AVAILABLE(macos(10.6));
@end

// macOS 10.6: the application that would open a URL, asked without opening it.
@interface NSWorkspace (MacOS106URLHandler)
- (NSURL *)URLForApplicationToOpenURL:(NSURL *)url API_AVAILABLE(macos(10.6));
@end

// macOS 10.9: whether any part of a window can be seen on screen.
enum : NSUInteger { NSWindowOcclusionStateVisible = 1UL << 1 };
@interface NSWindow (MacOS109Occlusion)
- (NSUInteger)occlusionState API_AVAILABLE(macos(10.9));
@end

// macOS 10.12's name for the Command key's modifier flag.
static const NSUInteger NSEventModifierFlagCommand = 1UL << 20;

// macOS 10.12's names for the key event types.
static const NSEventType NSEventTypeKeyDown = NSKeyDown;
static const NSEventType NSEventTypeKeyUp = NSKeyUp;
