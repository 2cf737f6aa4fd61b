// AppKit as the Objective-C++ files see it here: GNUstep's AppKit, which parses as AppKit does
// for what these files call, plus the calls of macOS 14 that GNUstep lacks, each marked with the
// macOS that introduced it, so that a call not guarded by @available fails to compile.
#include_next <AppKit/AppKit.h>
#include <Availability.h>

// macOS 14's cooperative activation: the active application yields to one that asks.
@interface NSApplication (MacOS14Activation)
- (void)activate API_AVAILABLE(macos(14.0));
@end
