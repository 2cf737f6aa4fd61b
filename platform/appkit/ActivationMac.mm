// Bringing the application to the front on macOS: through NSApplication, then the key window.
#include "Application.h"
#include "Window.h"

#include <QMainWindow>

#import <AppKit/AppKit.h>

namespace platform {

void Application::activateIgnoringOtherApps(bool ignoring)
{
    // macOS 14 made activation cooperative: -activate asks, and the active application yields
    // (it does when the user just launched us); -activateIgnoringOtherApps: is deprecated there.
    if (@available(macOS 14, *))
        [NSApp activate];
    else
        [NSApp activateIgnoringOtherApps:ignoring ? YES : NO];
    if (!m_keyWindow)
        return;
    m_keyWindow->qtWindow()->raise();
    m_keyWindow->qtWindow()->activateWindow();
}

} // namespace platform
