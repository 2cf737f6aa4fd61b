// One global menu bar at the top of the screen; windows carry none.
#include "Menu.h"
#include "MenuBarPlacement.h"

#include <QMainWindow>
#include <QMenuBar>

namespace platform {

std::unique_ptr<QMenuBar> makeApplicationMenuBar(const Menu &mainMenu)
{
    // A menu bar without a parent is the global one.
    return std::unique_ptr<QMenuBar>(makeMenuBar(mainMenu, nullptr));
}

QMenuBar *makeWindowMenuBar(const Menu &, QMainWindow *)
{
    return nullptr;
}

} // namespace platform
