// The small things that freedesktop systems (X11 and Wayland desktops) do their own way: menus in
// every window with mnemonics, the user's interface font scaling the layout, alerts that take the
// keyboard themselves, and the Debian packages of Qt's platform plugins.
#include "platform/appkit/System.h"

#include "platform/appkit/Event.h"

#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QString>

#include <algorithm>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>
#include <system_error>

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
    // Qt's font database begins with FcInit() when the first widget measures text: fontconfig then
    // parses its XML configuration and maps its font caches, several milliseconds in which nothing
    // of Qt or the display is needed. Begun here, it runs while Qt loads its plugins and connects;
    // Qt's own FcInit() then finds it done. Fontconfig is thread-safe, and should Qt get there
    // first, both load and one configuration is kept.
    //
    // It is the fontconfig that Qt's GUI library brought in, looked up rather than linked: linked,
    // it would stand early in the order in which the loader looks for every symbol of every
    // library, which costs more than the one lookup here. Without it (a Qt without fontconfig),
    // there is nothing to load ahead.
    const auto init = reinterpret_cast<decltype(&FcInit)>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init)
        return {};

    // Linux tends to queue a new thread on its parent's processor, where one of them then waits
    // for milliseconds, which would cost the start what the thread saves: so the thread is sent to
    // the others at once, by the first of the two that runs. With only the one processor there is
    // no thread.
    cpu_set_t others;
    CPU_ZERO(&others);
    if (sched_getaffinity(0, sizeof others, &others) != 0)
        return {};
    const int current = sched_getcpu();
    if (current >= 0 && current < CPU_SETSIZE)
        CPU_CLR(current, &others);
    if (CPU_COUNT(&others) == 0)
        return {};
    try {
        std::thread fonts([others, init] {
            sched_setaffinity(0, sizeof others, &others);
            init();
        });
        pthread_setaffinity_np(fonts.native_handle(), sizeof others, &others);
        return fonts;
    } catch (const std::system_error &) {
        return {}; // no thread to spare: Qt loads it when it needs it
    }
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
    box.activateWindow();
    box.exec();
}

} // namespace platform::system
