// The AppKit calls of the macOS build: the window's style, centring where AppKit centres,
// activation, and the shared NSWorkspace for URLs. Kept to this file so that everything else
// builds without AppKit.
#include "platform/appkit/System.h"

#include "platform/foundation/URL.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>

#import <AppKit/AppKit.h>

namespace platform::system {

namespace {

bool onCocoa()
{
    // Only Qt's own macOS platform has an NSView behind a window id; the offscreen platform of
    // the window tests, for one, has none.
    return QGuiApplication::platformName() == QLatin1String("cocoa");
}

// Keeps the window's style to what its flags name: newer Qt releases set
// NSWindowStyleMaskMiniaturizable on a window without a minimize button and only disable the
// button, so the system still takes it for one that can be minimized. Qt sets the style whenever
// it makes the NSWindow or applies its flags or state, so it is put right after each time.
class StyleKeeper : public QObject
{
public:
    using QObject::QObject;

    static void apply(QWidget &widget)
    {
        if (widget.windowFlags().testFlag(Qt::WindowMinimizeButtonHint) || !widget.internalWinId())
            return;
        NSWindow *window = reinterpret_cast<NSView *>(widget.internalWinId()).window;
        if (window && (window.styleMask & NSWindowStyleMaskMiniaturizable))
            window.styleMask = window.styleMask & ~NSWindowStyleMaskMiniaturizable;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::WinIdChange:
        case QEvent::Show:
        case QEvent::ShowToParent: // sent once the native window is on screen
        case QEvent::WindowStateChange:
            apply(*static_cast<QWidget *>(watched));
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void windowCreated(QMainWindow &window)
{
    // AppKit knows its frames; there is nothing to ask ahead. Only the style is kept.
    if (!onCocoa())
        return;
    window.installEventFilter(new StyleKeeper(&window));
    StyleKeeper::apply(window);
}

bool centerBySystem(QMainWindow &qtWindow)
{
    if (!onCocoa())
        return false;
    // winId() makes the native view and its window now, before the window is shown.
    NSView *view = reinterpret_cast<NSView *>(qtWindow.winId());
    NSWindow *window = view.window;
    NSScreen *primary = NSScreen.screens.firstObject;
    if (!window || !primary)
        return false;
    // -[NSWindow center] puts the frame in the middle horizontally and somewhat above it
    // vertically. Qt applies its own geometry when the window is shown and may not know the
    // frame's margins yet, so it is given the centred frame's content rectangle. AppKit measures
    // from the bottom of the primary screen, Qt from its top.
    [window center];
    const NSRect content = [window contentRectForFrameRect:window.frame];
    qtWindow.setGeometry(int(content.origin.x), int(primary.frame.size.height - NSMaxY(content)),
        int(content.size.width), int(content.size.height));
    return true;
}

void activateApplication(bool ignoringOtherApps)
{
    // Ignoring other applications, it comes to the front even from behind another one. macOS
    // 14's -activate is only a request the active application may refuse; this call, deprecated
    // there, still does what it says, and at the macOS 12 target it builds without a warning.
    [NSApp activateIgnoringOtherApps:ignoringOtherApps ? YES : NO];
}

void prepareToOpenURL(const URL &)
{
    // Launch Services answers at once.
}

std::chrono::milliseconds handlerStartGracePeriod()
{
    return {}; // -openURL: has answered by the time it returns
}

bool openURL(const URL &url, const std::function<void()> &)
{
    @autoreleasepool {
        NSString *text = [NSString stringWithUTF8String:url.absoluteString().c_str()];
        NSURL *nativeURL = text ? [NSURL URLWithString:text] : nil;
        if (!nativeURL)
            return false;
        // With no application for the scheme, -openURL: answers NO only after LaunchServices
        // has shown a dialog of its own, quoting the whole URL, ahead of the program's alert.
        // Asked first which application would open it, it answers nil without a word.
        NSWorkspace *workspace = [NSWorkspace sharedWorkspace];
        return [workspace URLForApplicationToOpenURL:nativeURL] && [workspace openURL:nativeURL];
    }
}

} // namespace platform::system
