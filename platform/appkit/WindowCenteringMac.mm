// Placing a window where AppKit places it: -[NSWindow center] puts it in the middle horizontally
// and somewhat above the middle vertically, by its whole frame.
#include "Window.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMargins>

#import <AppKit/AppKit.h>

namespace platform {

namespace {

// Centres the native window and answers whether there was one.
bool centerNativeWindow(QMainWindow *qtWindow)
{
    // Only Qt's own macOS platform has an NSView behind a window id; the offscreen platform of
    // the window tests, for one, has none.
    if (QGuiApplication::platformName() != QLatin1String("cocoa"))
        return false;
    // winId() makes the native view and its window now, before the window is shown.
    NSView *view = reinterpret_cast<NSView *>(qtWindow->winId());
    NSWindow *window = view.window;
    NSScreen *primary = NSScreen.screens.firstObject;
    if (!window || !primary)
        return false;
    [window center];
    // Qt keeps its own idea of the position and applies it when the window is shown: give it
    // the frame's top-left corner where AppKit put it. AppKit measures from the bottom of the
    // primary screen, Qt from its top.
    const NSRect frame = window.frame;
    qtWindow->move(int(frame.origin.x), int(primary.frame.size.height - NSMaxY(frame)));
    return true;
}

} // namespace

void Window::center()
{
    // Elsewhere, as on the window tests' offscreen platform, there is no frame before showing.
    if (!centerNativeWindow(m_window.get()))
        centreFrame(QMargins());
}

} // namespace platform
