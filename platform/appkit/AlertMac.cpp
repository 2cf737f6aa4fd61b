// Modal alerts on macOS. The window server gives a modal alert the keyboard and hands it back to
// the window below when the alert closes; showing and activating the alert by hand first, as X
// servers without a window manager need, can leave that window not key afterwards.
#include "AlertPresentation.h"

#include <QMessageBox>

namespace platform {

void presentModally(QMessageBox &box)
{
    box.exec();
}

} // namespace platform
