// Modal alerts on macOS.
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
    // Without a window manager nothing gives a new window the keyboard, so the alert takes it
    // itself; its default button then answers Return and Escape.
    box.show();
    box.activateWindow();
    box.exec();
}

} // namespace platform
