// The launch sequence: builds the menus and the entry window for a controller once the
// application has launched.
#pragma once

#include <memory>

class Controller;

namespace platform {
class Menu;
}

// The menu bar: the application menu with Quit, and the Edit menu's commands.
std::unique_ptr<platform::Menu> makeMainMenu();

// Installs the menu bar, then shows the window with its hint, editor and buttons, the keyboard in
// the editor and the application in front. The controller becomes the window's delegate and the
// buttons' target, and keeps the window and the editor.
void runLaunchSequence(Controller &controller);
