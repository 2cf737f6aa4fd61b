// Modal alerts on macOS. The window server gives a modal alert the keyboard and hands it back to
// the window below when the alert closes; showing and activating the alert by hand first, as X
// servers without a window manager need, can leave that window not key afterwards.
#include "NativeDesktop.h"
#include "QtString.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

void NativeDesktop::runModal(const Alert &alert)
{
    QMessageBox box(QApplication::activeWindow());
    box.setText(toQString(alert.messageText));
    box.setInformativeText(toQString(alert.informativeText));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace platform
