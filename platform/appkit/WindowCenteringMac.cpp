// Placing a window in the middle of its screen on macOS.
#include "Window.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace platform {

void Window::center()
{
    const QScreen *screen
        = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize frame = m_window->frameGeometry().size();
    m_window->move(available.x() + (available.width() - frame.width()) / 2,
        available.y() + (available.height() - frame.height()) / 2);
}

} // namespace platform
