// Bringing the application to the front on X11 and Wayland desktops.
#include "Application.h"
#include "Window.h"

#include <QMainWindow>

namespace platform {

void Application::activateIgnoringOtherApps(bool)
{
    if (!m_keyWindow)
        return;
    m_keyWindow->qtWindow()->raise();
    m_keyWindow->qtWindow()->activateWindow();
}

} // namespace platform
