// What macOS does its own way, apart from the AppKit calls in System.mm: one menu bar for the
// whole application, no mnemonics, points as points, the bundle's icon, and Qt's widget alert.
#include "platform/appkit/System.h"

#include "platform/appkit/Event.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMargins>
#include <QMessageBox>
#include <QString>

namespace platform::system {

std::uint64_t controlKeyFlag()
{
    // Qt reports the Control key as MetaModifier on macOS (its ControlModifier is Command),
    // which reads as the Control flag.
    return EventModifierFlagControl;
}

bool menusLiveInWindows()
{
    // Only Qt's own macOS platform has the global menu bar. On any other (the offscreen platform
    // of the window tests) a menu bar without a window is hidden, and Qt then matches none of
    // its shortcuts, so there each window carries its own.
    return QGuiApplication::platformName() != QLatin1String("cocoa");
}

bool usesMnemonics()
{
    // The system reaches the menu bar with Control-F2 by itself.
    return false;
}

double pointScale()
{
    // A point is a point: the system font has one size, the one the layout was drawn for, and
    // the user's display scaling is Qt's device pixel ratio.
    return 1;
}

std::optional<QMargins> windowFrame(QMainWindow &)
{
    // AppKit centres the window by its frame itself (System.mm); elsewhere there is no frame
    // before showing.
    return QMargins();
}

void hideForAMoment(QWidget &window)
{
    // A window ordered out keeps its place.
    window.hide();
}

void showAgain(QWidget &window)
{
    window.show();
}

QString displayServer()
{
    // The window server is the system itself; a DISPLAY set for XQuartz is not Qt's.
    return {};
}

bool watchDisplayConnection()
{
    // There is no display connection to watch.
    return false;
}

long displayConnectionWakeups()
{
    return -1;
}

QString accessibilitySessionBus()
{
    // Accessibility goes through AppKit, with no bus to wait for.
    return {};
}

void watchAccessibilityBusConnections(void (*)(const QString &), void (*)()) { }

void askAheadForWindowPlacement()
{
    // AppKit knows its frames; there is nothing to ask.
}

std::thread loadFontsAhead()
{
    // Qt's fonts come from Core Text, which the system keeps loaded.
    return {};
}

bool setsWindowIcons()
{
    // A window icon would replace the bundle's icon in the Dock and in alerts with one drawn
    // from the small window sizes.
    return false;
}

QString packageWithPlatformPlugin(const QString &)
{
    // The platform plugin travels inside the application bundle.
    return {};
}

bool alertsHaveTitles()
{
    // Alerts on macOS carry no title (their icon says whose they are), and Qt's message box
    // ignores one given to it there.
    return false;
}

void runAlert(QMessageBox &box)
{
    // Qt's widget alert, not a native NSAlert: its keys follow the program's rules (the ⌘Return
    // that sent the list, or its repeat, must not dismiss the alert its failure raised), it is
    // the same on every macOS and Qt, and it is the one the window tests run.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The window server gives a modal alert the keyboard and hands it back to the window below
    // when it closes; showing and activating the alert by hand first, as X servers without a
    // window manager need, can leave that window not key afterwards.
    box.exec();
}

} // namespace platform::system
