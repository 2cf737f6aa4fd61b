// The AppKit calls of the macOS build: centring where AppKit centres, activation, and the shared
// NSWorkspace for URLs. Kept to this file so that everything else builds without AppKit.
#include "platform/appkit/System.h"

#include "platform/foundation/URL.h"

#include <QGuiApplication>
#include <QMainWindow>

#import <AppKit/AppKit.h>

namespace platform::system {

bool centreWindow(QMainWindow &qtWindow)
{
    // Only Qt's own macOS platform has an NSView behind a window id; the offscreen platform of
    // the window tests, for one, has none.
    if (QGuiApplication::platformName() != QLatin1String("cocoa"))
        return false;
    // winId() makes the native view and its window now, before the window is shown.
    NSView *view = reinterpret_cast<NSView *>(qtWindow.winId());
    NSWindow *window = view.window;
    NSScreen *primary = NSScreen.screens.firstObject;
    if (!window || !primary)
        return false;
    // -[NSWindow center] puts the frame in the middle horizontally and somewhat above the
    // middle vertically. Qt keeps its own idea of the geometry and applies it when the window is
    // shown, and may not know the frame's margins yet: give it the content rectangle of the
    // centred frame, which does not depend on them. AppKit measures from the bottom of the
    // primary screen, Qt from its top.
    [window center];
    const NSRect content = [window contentRectForFrameRect:window.frame];
    qtWindow.setGeometry(int(content.origin.x), int(primary.frame.size.height - NSMaxY(content)),
        int(content.size.width), int(content.size.height));
    return true;
}

void activateApplication(bool ignoringOtherApps)
{
    // Ignoring other applications, it comes to the front even from behind another one. macOS
    // 14's -activate is only a request that the active application may refuse; this call
    // is deprecated there but still does what it says, and at a macOS 12 target it builds
    // without a deprecation warning.
    [NSApp activateIgnoringOtherApps:ignoringOtherApps ? YES : NO];
}

bool openURL(const URL &url, const std::function<void()> &)
{
    @autoreleasepool {
        NSString *text = [NSString stringWithUTF8String:url.absoluteString().c_str()];
        NSURL *nativeURL = text ? [NSURL URLWithString:text] : nil;
        return nativeURL && [[NSWorkspace sharedWorkspace] openURL:nativeURL];
    }
}

} // namespace platform::system
