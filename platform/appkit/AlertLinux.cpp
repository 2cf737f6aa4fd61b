// Modal alerts on X11 and Wayland desktops.
#include "AlertPresentation.h"

#include <QMessageBox>

namespace platform {

void presentModally(QMessageBox &box)
{
    // Without a window manager nothing gives a new window the keyboard, so the alert takes it
    // itself; its default button then answers Return and Escape.
    box.show();
    box.activateWindow();
    box.exec();
}

} // namespace platform
