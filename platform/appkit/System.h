// Everything the platform layer does differently on the system it runs on, in one place. Each
// system has a folder of its own beside this header (linux/, mac/), and the build compiles the
// one for the system it targets (cmake/Layers.cmake); everything else in platform/appkit/ is
// shared. A new system is a new folder that defines these functions.
#pragma once

#include <QMargins>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

class QMainWindow;
class QMessageBox;
class QString;
class QWidget;

namespace platform {

class URL;

namespace system {

// Keys and menus

// The modifier flag that the physical Control key sets: Qt reads the Control key as Control
// elsewhere, but as Meta on macOS, where its Control modifier is Command.
std::uint64_t controlKeyFlag();

// Whether each window shows the application's menu bar above its content; false where the
// application has one global menu bar of its own (macOS's, at the top of the screen).
bool menusLiveInWindows();

// Whether menus, their items and buttons are reached with Alt and an underlined letter, and F10
// opens the first menu, as GNOME and KDE applications do; macOS menus have no mnemonics.
bool usesMnemonics();

// Geometry

// How many of Qt's device-independent pixels one point of the window's geometry is: where the
// user's interface font is larger than the layout was drawn for, the layout grows with it.
double pointScale();

// Places the window in the middle of its screen where the system does that itself (or leaves
// placement to its compositor, as Wayland does), and answers whether it did. When it answers
// false, the window centers itself by windowFrame().
bool centerBySystem(QMainWindow &window);

// Called once the application has connected to the display, again before the first window is
// made, and once its menus are: each call sends what placing windows will ask and can be asked by
// then (an X11 window manager's atoms, then the root window's properties that name it, then the
// named window's own), so that the answers travel while the program goes on starting.
void askAheadForWindowPlacement();

// Called once a window has been made, before it is filled and shown: asks ahead for what placing
// it will need (an X11 window manager's frame), so that the answer is there when it is placed;
// on macOS it keeps the window's style to what its flags name, which Qt may widen.
void windowCreated(QMainWindow &window);

// The frame that the desktop draws, or will draw, around the window: asked for before the window
// is first shown where the desktop answers that, so that the window can be placed by its frame
// without a visible jump, and read off the window once it has been framed. Empty margins where
// windows get no frame (no window manager); none while the desktop has not told it (KWin tells
// only once it has framed the window). In the window's device-independent pixels, which Qt
// itself may not know of yet.
std::optional<QMargins> windowFrame(QMainWindow &window);

// Takes a shown window off the screen for a moment, keeping what showAgain() needs to show it
// where it was. Where hiding would lose its place (a Wayland toplevel is destroyed when hidden),
// the window stays shown.
void hideForAMoment(QWidget &window);

// Shows a window that hideForAMoment() took away where it was: an X11 window manager lets go of
// a hidden window, and may leave it somewhere else.
void showAgain(QWidget &window);

// The application

// Whether a debugger is attached to the process: the start's watch lets it stop the program for
// as long as it likes. Safe to call in a signal handler.
bool beingDebugged();

// The display server that Qt connects to, or has connected to, as the user would look for it
// ("the display server at :0", "the Wayland compositor at wayland-0"); empty where the system
// has no display server to wait for.
QString displayServer();

// Finds, for displayConnectionWakeups(), the threads that read what the display server sends, and
// answers whether there is one to watch.
bool watchDisplayConnection();

// How often the threads that read the display connection have been woken, which they are by
// anything the server sends, replies and events alike; negative where that is not known. Safe to
// call in a signal handler.
long displayConnectionWakeups();

// The session bus that Qt's accessibility support asks, and waits for, before the window can
// appear, for the accessibility bus's address ("the session bus at unix:path=…"); empty where it
// asks none (the environment names the accessibility bus, or there is no bus to ask).
QString accessibilitySessionBus();

// Has `waiting` called, on the thread that connects, whenever Qt's accessibility support is about
// to wait for the accessibility bus to answer a new connection, with the bus as the user would
// look for it ("the accessibility bus at unix:path=…"), and `done` once the wait is over. The
// support connects wherever it learns the bus's address, in the event loop too. Where it needs no
// bus, neither is ever called.
void watchAccessibilityBusConnections(void (*waiting)(const QString &bus), void (*done)());

// Starts loading, on a thread of its own, what the window's text will need from the system and
// that needs nothing of Qt (fontconfig's configuration and caches on freedesktop systems), so that
// it is ready once Qt has connected. Join it before the first window is made. It is not joinable
// when there is nothing to load ahead; where there is no thread to be had, or Qt's start will
// change the environment (which the loading reads all along), the loading is done here, before Qt.
std::thread loadFontsAhead();

// Brings the application to the front, ahead of the other programs when asked to ignore them,
// before its key window is raised and given the keyboard.
void activateApplication(bool ignoringOtherApps);

// Whether every window is given the program's own icon; false where the system takes the
// application's icon from its bundle and a window icon would replace it.
bool setsWindowIcons();

// The package that installs one of Qt's platform plugins ("wayland", "xcb", …), for the message
// shown when the plugin is missing; empty where the plugins are not the system's packages.
QString packageWithPlatformPlugin(const QString &platform);

// Alerts and the workspace

// Whether an alert shows a title of its own, the program's name: X11 and Wayland alerts are
// windows with a title bar; on macOS alerts have none, and Qt's message box keeps no title there.
bool alertsHaveTitles();

// Shows the alert modally and returns once the user has dismissed it. It is Qt's widget alert on
// every system, the one the window tests run: on macOS, native dialogs are turned off for it, so
// that Qt's macOS platform does not make an NSAlert of it that the program's key rules never reach.
void runAlert(QMessageBox &box);

// Hands the URL to the application that opens its scheme, and answers whether it did. Where the
// handler's program is started here, a short wait follows its start in which it may still turn
// out to have failed, and the windows are still painted; `started` is called as soon as it runs,
// before that wait. Where the system answers at once it is not called. Nothing is thrown.
bool openURL(const URL &url, const std::function<void()> &started);

// How long that wait lasts at most, the program still running with its windows put aside; zero
// where the system answers at once.
std::chrono::milliseconds handlerStartGracePeriod();

// Readies the hand-over of URLs of this one's scheme where that takes time the first time
// (loading GIO, finding the scheme's handler), without delaying the caller; nothing is handed
// over.
void prepareToOpenURL(const URL &url);

} // namespace system
} // namespace platform
