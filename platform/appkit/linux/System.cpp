// The small things that freedesktop systems (X11 and Wayland desktops) do their own way: menus in
// every window with mnemonics, the user's interface font scaling the layout, alerts that take the
// keyboard themselves, and the Debian packages of Qt's platform plugins.
#include "platform/appkit/System.h"

#include "ModalDialog.h"
#include "platform/appkit/Event.h"
#include "platform/appkit/linux/FontconfigAhead.h"

#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QString>

#include <algorithm>

namespace platform::system {

std::uint64_t controlKeyFlag()
{
    // Qt reports the Ctrl key as ControlModifier, which reads as the Command flag.
    return EventModifierFlagCommand;
}

bool menusLiveInWindows()
{
    return true;
}

bool usesMnemonics()
{
    return true;
}

double pointScale()
{
    // GNOME's interface font is 11 pt and KDE's 10 pt; larger ones are chosen for low vision.
    // The layout fits fonts up to 11 pt, 14.67 device-independent pixels at Qt's logical 96 DPI.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96;
    const QFont font = QGuiApplication::font();
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi / 72;
    constexpr double largestUnscaled = 11.0 * 96 / 72;
    return std::max(1.0, pixels / largestUnscaled);
}

bool centreWindow(QMainWindow &)
{
    // A Wayland client cannot place its window; the compositor does. On X11 the program centres
    // the window by its frame.
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

void activateApplication(bool)
{
    // Raising and activating the key window is all there is to it here.
}

std::thread loadFontsAhead()
{
    return loadFontconfigAhead();
}

bool setsWindowIcons()
{
    return true;
}

QString packageWithPlatformPlugin(const QString &platform)
{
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

bool alertsHaveTitles()
{
    return true;
}

void runAlert(QMessageBox &box)
{
    // Without a window manager nothing gives a new window the keyboard, so the alert takes it
    // itself; its default button then answers Return and Escape.
    box.show();
    markModalDialog(box);
    box.activateWindow();
    box.exec();
}

} // namespace platform::system
