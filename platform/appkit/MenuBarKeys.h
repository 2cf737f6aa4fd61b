// Reaching the menu bar from the keyboard. Linux desktops give each menu a mnemonic (Alt and the
// underlined letter opens it) and open the first menu on F10; macOS menus have neither, and
// their titles show as they are.
#pragma once

class QMenuBar;
class QString;

namespace platform {

// The text Qt shows for a menu of that title in the menu bar.
QString menuBarTitle(const QString &title);

// Gives the window's menu bar the desktop's keys for it.
void addMenuBarKeys(QMenuBar *bar);

} // namespace platform
