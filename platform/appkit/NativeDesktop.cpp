// The beep and alerts over Qt Widgets (how an alert is run differs by system), URLs through the
// workspace, termination through the application object.
#include "NativeDesktop.h"

#include "Application.h"
#include "QtString.h"
#include "System.h"
#include "Window.h"
#include "Workspace.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace platform {

void NativeDesktop::beep()
{
    QApplication::beep();
}

void NativeDesktop::runModal(const Alert &alert)
{
    // Over the key window even while the desktop has yet to give it back the focus (after the
    // window came back from a failed hand-over, say).
    QWidget *parent = QApplication::activeWindow();
    if (!parent && Application::sharedApplication().keyWindow())
        parent = Application::sharedApplication().keyWindow()->qtWindow();
    QMessageBox box(parent);
    box.setText(toQString(alert.messageText));
    box.setInformativeText(toQString(alert.informativeText));
    box.setWindowModality(Qt::ApplicationModal);
    system::runAlert(box);
}

bool NativeDesktop::openURL(const URL &url)
{
    // Once the handler runs the list has gone: the windows go at once rather than stand frozen
    // while its start is being confirmed, and come back as they were if it fails after all.
    std::vector<QPointer<QWidget>> hidden;
    Workspace &workspace = Workspace::sharedWorkspace();
    workspace.setHandlerStarted([&hidden] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                hidden.emplace_back(window);
                window->hide();
            }
        }
    });
    const bool opened = workspace.openURL(url);
    workspace.setHandlerStarted({});
    if (!opened && !hidden.empty()) {
        for (const QPointer<QWidget> &window : hidden) {
            if (window)
                window->show();
        }
        Application::sharedApplication().activateIgnoringOtherApps(true);
    }
    return opened;
}

void NativeDesktop::terminate()
{
    Application::sharedApplication().terminate(nullptr);
}

} // namespace platform
