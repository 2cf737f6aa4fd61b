// Menus live in windows: each window carries the menu bar above its content.
#include "Menu.h"
#include "MenuBarPlacement.h"

#include <QMainWindow>
#include <QMenuBar>

namespace platform {

std::unique_ptr<QMenuBar> makeApplicationMenuBar(const Menu &)
{
    return nullptr;
}

QMenuBar *makeWindowMenuBar(const Menu &mainMenu, QMainWindow *window)
{
    return makeMenuBar(mainMenu, window);
}

} // namespace platform
