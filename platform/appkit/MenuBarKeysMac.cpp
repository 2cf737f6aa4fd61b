// macOS menus have no mnemonics, and the menu bar is reached with Control-F2 by the system.
#include "MenuBarKeys.h"

#include <QString>

namespace platform {

QString menuBarTitle(const QString &title)
{
    return title;
}

void addMenuBarKeys(QMenuBar *) { }

} // namespace platform
