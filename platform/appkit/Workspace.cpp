// URL hand-over: GIO's default-handler lookup and launch, or the macOS workspace through Qt.
#include "Workspace.h"

#if defined(__APPLE__)
#include <QDesktopServices>
#include <QUrl>
#else
#include <gio/gio.h>
#endif

namespace platform {

Workspace &Workspace::sharedWorkspace()
{
    static Workspace workspace;
    return workspace;
}

bool Workspace::openURL(const URL &url)
{
#if defined(__APPLE__)
    return QDesktopServices::openUrl(
        QUrl(QString::fromStdString(url.absoluteString()), QUrl::StrictMode));
#else
    GError *error = nullptr;
    const bool launched
        = g_app_info_launch_default_for_uri(url.absoluteString().c_str(), nullptr, &error);
    if (error)
        g_error_free(error);
    return launched;
#endif
}

} // namespace platform
