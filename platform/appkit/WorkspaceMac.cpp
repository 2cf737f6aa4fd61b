// URL hand-over on macOS: the system workspace, through Qt.
#include "Workspace.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace platform {

bool Workspace::openURL(const URL &url)
{
    return QDesktopServices::openUrl(
        QUrl(QString::fromStdString(url.absoluteString()), QUrl::StrictMode));
}

} // namespace platform
