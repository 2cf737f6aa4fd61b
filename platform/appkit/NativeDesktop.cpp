// The beep and alerts over Qt Widgets (how an alert is run differs by system), URLs through the
// workspace, termination through the application object.
#include "NativeDesktop.h"

#include "Application.h"
#include "QtString.h"
#include "System.h"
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
    system::runAlert(box);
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
