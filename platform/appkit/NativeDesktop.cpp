// Beep and alert over Qt Widgets; URLs through the workspace; termination through the
// application object.
#include "NativeDesktop.h"

#include "Application.h"
#include "QtString.h"
#include "Workspace.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

void NativeDesktop::beep()
{
    QApplication::beep();
}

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

bool NativeDesktop::openURL(const URL &url)
{
    return Workspace::sharedWorkspace().openURL(url);
}

void NativeDesktop::terminate()
{
    Application::sharedApplication().terminate(nullptr);
}

} // namespace platform
