// The Debian (and Ubuntu) packages that hold Qt 6's platform plugins.
#include "PlatformPluginPackage.h"

#include <QFileInfo>

namespace platform {

// Matches the plugin's name exactly, case included, against a fixed list, so "wayland-egl" gives
// qt6-wayland and an unlisted name an empty string.
QString packageWithPlatformPlugin(const QString &platform)
{
    // The names below are Debian's, so without its marker file even "xcb" gets an empty answer.
    if (!QFileInfo::exists(QStringLiteral("/etc/debian_version")))
        return {};
    if (platform == QLatin1String("wayland") || platform == QLatin1String("wayland-egl"))
        return QStringLiteral("qt6-wayland");
    if (platform == QLatin1String("xcb") || platform == QLatin1String("offscreen")
        || platform == QLatin1String("minimal") || platform == QLatin1String("linuxfb")
        || platform == QLatin1String("eglfs"))
        return QStringLiteral("libqt6gui6");
    if (platform == QLatin1String("vnc"))
        return QStringLiteral("qt6-qpa-plugins");
    return {};
}

} // namespace platform
