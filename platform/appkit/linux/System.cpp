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
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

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
    // The layout fits interface fonts up to GNOME's 11 pt (KDE's is 10 pt) and grows with the
    // larger ones chosen for low vision.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96;
    const QFont font = QGuiApplication::font();
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi / 72;
    constexpr double largestUnscaled = 11.0 * 96 / 72;
    return std::max(1.0, pixels / largestUnscaled);
}

bool centerBySystem(QMainWindow &)
{
    // A Wayland client cannot place its window; the compositor does. On X11 the program centres
    // the window by its frame.
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

void activateApplication(bool)
{
    // Raising and activating the key window is all there is to it here.
}

namespace {

// A number in a status file of /proc ("TracerPid", "voluntary_ctxt_switches"), or -1: open(),
// read() and close() are safe in a signal handler, and a status fits the buffer.
long statusField(const char *path, const char *field)
{
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    char status[4096];
    const ssize_t length = read(file, status, sizeof status - 1);
    close(file);
    if (length <= 0)
        return -1;
    status[length] = '\0';
    const char *at = status;
    const std::size_t fieldLength = std::strlen(field);
    while (at && !(std::strncmp(at, field, fieldLength) == 0 && at[fieldLength] == ':')) {
        at = std::strchr(at, '\n');
        if (at)
            ++at;
    }
    if (!at)
        return -1;
    at += fieldLength + 1;
    while (*at == ' ' || *at == '\t')
        ++at;
    long value = 0;
    for (; *at >= '0' && *at <= '9'; ++at)
        value = value * 10 + (*at - '0');
    return value;
}

// The status files of the threads of Qt's platform plugin that read the display connection: the
// X11 plugin's one, or the Wayland plugin's two (its main queue's and its frame callbacks').
constexpr int maximumDisplayReaders = 2;
char displayReaderStatus[maximumDisplayReaders]
                        [sizeof "/proc/self/task//status" + sizeof dirent::d_name];
int displayReaders = 0;

} // namespace

bool beingDebugged()
{
    // Linux names the tracing process in the process's status.
    return statusField("/proc/self/status", "TracerPid") > 0;
}

bool watchDisplayConnection()
{
    // Qt's platform plugins read everything the server sends on threads of their own, which sleep
    // on the connection until something comes, whichever thread asked for it.
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    while (displayReaders < maximumDisplayReaders) {
        const dirent *task = readdir(tasks);
        if (!task)
            break;
        char path[sizeof "/proc/self/task//comm" + sizeof dirent::d_name];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
        const int file = open(path, O_RDONLY | O_CLOEXEC);
        if (file < 0)
            continue;
        char name[32] = {};
        const ssize_t length = read(file, name, sizeof name - 1);
        close(file);
        // Linux keeps 15 characters of a thread's name.
        if (length > 0
            && (std::strcmp(name, "QXcbEventQueue\n") == 0
                || std::strcmp(name, "WaylandEventThr\n") == 0))
            std::snprintf(displayReaderStatus[displayReaders++], sizeof displayReaderStatus[0],
                "/proc/self/task/%s/status", task->d_name);
    }
    closedir(tasks);
    return displayReaders > 0;
}

long displayConnectionWakeups()
{
    long wakeups = -1;
    for (int i = 0; i < displayReaders; ++i) {
        const long own = statusField(displayReaderStatus[i], "voluntary_ctxt_switches");
        if (own >= 0)
            wakeups = std::max(wakeups, 0L) + own;
    }
    return wakeups;
}

namespace {

// Which platform Qt picks, from the settings it reads itself: before QApplication exists, what
// it will pick; afterwards, what it picked.
bool onWayland()
{
    if (QGuiApplication::instance())
        return QGuiApplication::platformName().startsWith(u"wayland");
    const QString requested = qEnvironmentVariable("QT_QPA_PLATFORM");
    return requested.isEmpty() ? qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland"
            && qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
                               : requested.startsWith(u"wayland");
}

bool onX11()
{
    if (QGuiApplication::instance())
        return QGuiApplication::platformName() == u"xcb";
    const QString requested = qEnvironmentVariable("QT_QPA_PLATFORM");
    return !onWayland() && (requested.isEmpty() || requested.startsWith(u"xcb"));
}

} // namespace

QString displayServer()
{
    if (onWayland()) {
        const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
        return QStringLiteral("the Wayland compositor at %1")
            .arg(name.isEmpty() ? QStringLiteral("wayland-0") : name);
    }
    if (onX11() && !qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("the display server at %1").arg(qEnvironmentVariable("DISPLAY"));
    return {};
}

QString accessibilitySessionBus()
{
    // Qt's accessibility bridge speaks AT-SPI over D-Bus on X11 and Wayland. Where
    // AT_SPI_BUS_ADDRESS names the accessibility bus, it connects there and asks no session bus.
    if ((!onX11() && !onWayland()) || !qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS"))
        return {};
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    return address.isEmpty() ? QStringLiteral("the session bus")
                             : QStringLiteral("the session bus at %1").arg(address);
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
