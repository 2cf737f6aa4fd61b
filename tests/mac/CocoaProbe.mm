// Loaded into the real program by the cocoa smoke test (DYLD_INSERT_LIBRARIES), so that the test
// sees the window and the menu bar as AppKit holds them without any code of the program's own for
// tests, and without the accessibility permission that a look from outside would need. Once a
// titled window is on screen it writes what it finds to the file named by COCOA_PROBE_REPORT as
// JSON, then chooses Quit from the application menu as a user would, and the program ends itself.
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

+ (void)look
{
    NSWindow *titled = nil;
    for (NSWindow *window in [NSApp windows]) {
        if ([window isVisible] && [[window title] length] > 0)
            titled = window;
    }
    if (!titled && --roundsLeft > 0) {
        [self performSelector:@selector(look) withObject:nil afterDelay:0.1];
        return;
    }
    if (titled && roundsLeft > 0) {
        // Qt finishes placing and styling the window once it is shown: a moment to settle.
        roundsLeft = 0;
        [self performSelector:@selector(look) withObject:nil afterDelay:0.5];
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
    NSDictionary *report = @{@"windows" : windows, @"menus" : menus};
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
        [CocoaProbe performSelector:@selector(look) withObject:nil afterDelay:0.1];
    }
}
