// Placing a window where AppKit places it: -[NSWindow center] puts it in the middle horizontally
// and somewhat above the middle vertically, by its whole frame.
#include "Window.h"

#include <QMainWindow>

#import <AppKit/AppKit.h>

namespace platform {

void Window::center()
{
    // winId() makes the native view and its window now, before the window is shown.
    NSView *view = reinterpret_cast<NSView *>(m_window->winId());
    NSWindow *window = view.window;
    NSScreen *primary = NSScreen.screens.firstObject;
    if (!window || !primary)
        return;
    [window center];
    // Qt keeps its own idea of the position and applies it when the window is shown: give it
    // the frame's top-left corner where AppKit put it. AppKit measures from the bottom of the
    // primary screen, Qt from its top.
    const NSRect frame = window.frame;
    const CGFloat primaryHeight = primary.frame.size.height;
    m_window->move(int(frame.origin.x), int(primaryHeight - NSMaxY(frame)));
}

} // namespace platform
