// The beep over Qt Widgets (alerts are per system, in Alert<System>.cpp); URLs through the
// workspace; termination through the application object.
#include "NativeDesktop.h"

#include "Application.h"
#include "Workspace.h"

#include <QApplication>

namespace platform {

void NativeDesktop::beep()
{
    QApplication::beep();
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
