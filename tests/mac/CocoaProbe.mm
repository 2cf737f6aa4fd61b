// Loaded into the real program by the cocoa tests (DYLD_INSERT_LIBRARIES), so that they see the
// window, the menu bar and the alert as AppKit holds them without any code of the program's own
// for tests, and without the accessibility permission that a look from outside would need. Once
// a titled window is on screen it records it and the menus; with COCOA_PROBE_ALERT set it then
// pastes a list over the batch limit and sends it with ⌘Return, as a user would, records the alert
// that comes up, and presses ⌘Return (once, then repeating) and Escape on it. It writes what it
// found to the file named by COCOA_PROBE_REPORT as JSON, then chooses Quit from the application
// menu, and the program ends itself. Keys are posted to the application's own event queue, which
// needs no permission; the pasteboard is given back as it was.
#import <AppKit/AppKit.h>
#include <cstdlib>

@interface CocoaProbe : NSObject
@end

@implementation CocoaProbe

static int roundsLeft = 200; // every 0.1 s, for 20 s

+ (NSDictionary *)describeMenu:(NSMenu *)menu
{
    NSMutableArray *items = [NSMutableArray array];
    for (NSMenuItem *item in [menu itemArray]) {
        if ([item isSeparatorItem])
            continue;
        const bool command = ([item keyEquivalentModifierMask] & NSEventModifierFlagCommand) != 0;
        [items addObject:@{
            @"title" : [item title] ?: @"",
            @"key" : [item keyEquivalent] ?: @"",
            @"command" : @(command),
            @"enabled" : @([item isEnabled]),
        }];
    }
    return @{@"title" : [menu title] ?: @"", @"items" : items};
}

+ (NSDictionary *)describeWindow:(NSWindow *)window
{
    const NSRect frame = [window frame];
    const NSRect content = [window contentRectForFrameRect:frame];
    const NSRect screen = [[window screen] visibleFrame];
    return @{
        @"title" : [window title] ?: @"",
        @"class" : NSStringFromClass([window class]),
        @"styleMask" : @([window styleMask]),
        @"frame" :
            @[ @(frame.origin.x), @(frame.origin.y), @(frame.size.width), @(frame.size.height) ],
        @"content" : @[
            @(content.origin.x), @(content.origin.y), @(content.size.width), @(content.size.height)
        ],
        @"screen" : @[
            @(screen.origin.x), @(screen.origin.y), @(screen.size.width), @(screen.size.height)
        ],
        // What the window server says: some part of the window can be seen.
        @"occlusionVisible" : @(([window occlusionState] & NSWindowOcclusionStateVisible) != 0),
        @"key" : @([window isKeyWindow]),
    };
}

static NSMutableDictionary *report = [[NSMutableDictionary alloc] init];
static NSWindow *mainWindow = nil;
static NSWindow *alertWindow = nil;
static NSString *savedPasteboard = nil;

+ (void)after:(NSTimeInterval)delay call:(SEL)selector
{
    // In every mode: a modal alert runs the event loop in a mode of its own.
    [self performSelector:selector
               withObject:nil
               afterDelay:delay
                  inModes:[NSArray arrayWithObject:NSRunLoopCommonModes]];
}

+ (void)postKey:(NSString *)characters
           code:(unsigned short)code
      modifiers:(NSUInteger)modifiers
         repeat:(BOOL)repeat
             to:(NSWindow *)window
{
    // Through the application, as the user's keys come, where the window is its key window; a
    // program started from a CI job may not have been let come to the front, and then straight
    // to the window, which hands keys to its first responder all the same. Either may run a
    // modal alert before it returns, so what follows is always scheduled first.
    const bool throughApplication = [NSApp keyWindow] == window;
    [report setObject:throughApplication ? @"application" : @"window" forKey:@"keysThrough"];
    const NSTimeInterval now = [[NSProcessInfo processInfo] systemUptime];
    const NSEventType types[] = {NSEventTypeKeyDown, NSEventTypeKeyUp};
    for (const NSEventType type : types) {
        NSEvent *event = [NSEvent keyEventWithType:type
                                          location:NSZeroPoint
                                     modifierFlags:modifiers
                                         timestamp:now
                                      windowNumber:[window windowNumber]
                                           context:nil
                                        characters:characters
                       charactersIgnoringModifiers:characters
                                         isARepeat:repeat
                                           keyCode:code];
        if (throughApplication)
            [NSApp postEvent:event atStart:NO];
        else
            [window sendEvent:event];
    }
}

+ (void)look
{
    NSWindow *titled = nil;
    for (NSWindow *window in [NSApp windows]) {
        if ([window isVisible] && [[window title] length] > 0)
            titled = window;
    }
    if (!titled && --roundsLeft > 0) {
        [self after:0.1 call:@selector(look)];
        return;
    }
    if (titled && roundsLeft > 0) {
        // Qt finishes placing and styling the window once it is shown: a moment to settle.
        roundsLeft = 0;
        [self after:0.5 call:@selector(look)];
        return;
    }
    NSMutableArray *windows = [NSMutableArray array];
    for (NSWindow *window in [NSApp windows]) {
        if ([window isVisible])
            [windows addObject:[self describeWindow:window]];
    }
    NSMutableArray *menus = [NSMutableArray array];
    for (NSMenuItem *item in [[NSApp mainMenu] itemArray]) {
        if ([item submenu])
            [menus addObject:[self describeMenu:[item submenu]]];
    }
    [report setObject:windows forKey:@"windows"];
    [report setObject:menus forKey:@"menus"];
    mainWindow = [titled retain];
    if (titled && std::getenv("COCOA_PROBE_ALERT"))
        [self raiseAlert];
    else
        [self finish];
}

+ (void)raiseAlert
{
    // One line more than a batch may hold, pasted into the editor (which has the keyboard from
    // the start) and sent: the limits alert comes up, and nothing is handed to any application.
    NSPasteboard *pasteboard = [NSPasteboard generalPasteboard];
    savedPasteboard = [[pasteboard stringForType:NSPasteboardTypeString] retain];
    NSMutableString *list = [NSMutableString string];
    const long lines = std::strtol(std::getenv("COCOA_PROBE_ALERT"), nullptr, 10);
    for (long line = 0; line < lines; ++line)
        [list appendString:@"a\n"];
    [pasteboard declareTypes:[NSArray arrayWithObject:NSPasteboardTypeString] owner:nil];
    [pasteboard setString:list forType:NSPasteboardTypeString];
    [report setObject:@([mainWindow isKeyWindow]) forKey:@"keyBeforeAlert"];
    if (![mainWindow isKeyWindow]) {
        [NSApp activateIgnoringOtherApps:YES];
        [mainWindow makeKeyAndOrderFront:nil];
    }
    [self after:1.5 call:@selector(inspectAlert)];
    [self postKey:@"v" code:9 modifiers:NSEventModifierFlagCommand repeat:NO to:mainWindow];
    [self postKey:@"\r" code:36 modifiers:NSEventModifierFlagCommand repeat:NO to:mainWindow];
}

+ (void)inspectAlert
{
    for (NSWindow *window in [NSApp windows]) {
        if ([window isVisible] && window != mainWindow)
            alertWindow = [window retain];
    }
    if (!alertWindow) {
        [self restorePasteboard];
        [self finish];
        return;
    }
    NSMutableDictionary *alert =
        [NSMutableDictionary dictionaryWithDictionary:[self describeWindow:alertWindow]];
    // Qt's own windows hold Qt's view; a native NSAlert's window holds AppKit's.
    [alert setObject:NSStringFromClass([[alertWindow contentView] class])
              forKey:@"contentViewClass"];
    [alert setObject:@([NSApp modalWindow] == alertWindow) forKey:@"modal"];
    [report setObject:alert forKey:@"alert"];
    // ⌘Return sent the list; pressed again, or held so that it repeats, it must not dismiss the
    // alert its failure raised.
    [self after:1.0 call:@selector(afterCommandReturn)];
    [self postKey:@"\r" code:36 modifiers:NSEventModifierFlagCommand repeat:NO to:alertWindow];
    for (int repeat = 0; repeat < 3; ++repeat)
        [self postKey:@"\r" code:36 modifiers:NSEventModifierFlagCommand repeat:YES to:alertWindow];
}

+ (void)afterCommandReturn
{
    [report setObject:@([alertWindow isVisible]) forKey:@"alertUpAfterCommandReturn"];
    [self after:1.0 call:@selector(afterEscape)];
    [self postKey:@"\x1b" code:53 modifiers:0 repeat:NO to:alertWindow];
}

+ (void)afterEscape
{
    [report setObject:@([alertWindow isVisible]) forKey:@"alertUpAfterEscape"];
    // Qt may restyle a window that a modal alert blocked, once the alert has gone.
    [report setObject:@([mainWindow styleMask]) forKey:@"styleMaskAfterAlert"];
    [self restorePasteboard];
    [self finish];
}

+ (void)restorePasteboard
{
    NSPasteboard *pasteboard = [NSPasteboard generalPasteboard];
    [pasteboard declareTypes:[NSArray arrayWithObject:NSPasteboardTypeString] owner:nil];
    [pasteboard setString:(savedPasteboard ?: @"") forType:NSPasteboardTypeString];
}

+ (void)finish
{
    NSData *json = [NSJSONSerialization dataWithJSONObject:report options:0 error:nullptr];
    const char *path = std::getenv("COCOA_PROBE_REPORT");
    if (path && json)
        [json writeToFile:[NSString stringWithUTF8String:path] atomically:YES];

    // Quit as the user would: the application menu's item whose key equivalent is ⌘Q.
    NSMenu *applicationMenu = [[[[NSApp mainMenu] itemArray] firstObject] submenu];
    NSArray *items = [applicationMenu itemArray];
    for (NSUInteger index = 0; index < [items count]; ++index) {
        NSMenuItem *item = [items objectAtIndex:index];
        if ([[item keyEquivalent] isEqualToString:@"q"]) {
            [applicationMenu performActionForItemAtIndex:NSInteger(index)];
            return;
        }
    }
}

@end

__attribute__((constructor)) static void startCocoaProbe()
{
    // Runs when the program loads, before its main() and any autorelease pool of its own: the
    // first look waits for its event loop.
    @autoreleasepool {
        [CocoaProbe after:0.1 call:@selector(look)];
    }
}
