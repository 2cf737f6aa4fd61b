// Where the application's menu bar is shown: on macOS once, at the top of the screen, for the
// whole application; elsewhere in each window, above its content.
#pragma once

#include <memory>

class QMainWindow;
class QMenuBar;

namespace platform {

class Menu;

// The menu bar shown for the whole application, or none where menus live in windows.
std::unique_ptr<QMenuBar> makeApplicationMenuBar(const Menu &mainMenu);

// The menu bar that a new window shows above its content, owned by the window, or none where the
// application has one menu bar of its own.
QMenuBar *makeWindowMenuBar(const Menu &mainMenu, QMainWindow *window);

} // namespace platform
