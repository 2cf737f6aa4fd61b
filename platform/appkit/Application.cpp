// The application object over QApplication.
#include "Application.h"

#include "IconPixels.h"
#include "Menu.h"
#include "NativeDesktop.h"
#include "StartupWatch.h"
#include "System.h"
#include "Window.h"
#include "platform/desktop/ApplicationDelegate.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLibrary>
#include <QList>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Qt's messages are held while QApplication starts. The fatal one, which Qt follows with abort()
// and a core dump, becomes exit status 1 and one plain line on why no platform plugin started: the
// one asked for is not installed or cannot be loaded (a library missing, too little address space),
// or none reaches a display. Once Qt is up, the lines of plugins that failed before another started
// become one line, and the rest are passed on.
struct HeldMessage
{
    QtMsgType type;
    QString text;
};

struct StartupMessages
{
    QList<HeldMessage> held;
    QString missingPlatform; // the first requested plugin that is not installed
    QString failedPlatform; // the first plugin that could not start
    QString failedPlatformLoadError; // why its library could not be loaded, if that was it
    qsizetype platformAttemptsEnd = 0; // the held messages up to here are the attempts'
};
StartupMessages *startupMessages = nullptr;

const char selfTestNote[] = "(brindlepad --self-test runs without one)";

QString missingPluginText(const QString &platform)
{
    const QString package = system::packageWithPlatformPlugin(platform);
    return QStringLiteral("Qt's platform plugin \"%1\" is not installed%2")
        .arg(
            platform, package.isEmpty() ? QString() : QStringLiteral(" (package %1)").arg(package));
}

QString failedPluginText(const StartupMessages &messages)
{
    return messages.failedPlatformLoadError.isEmpty()
        ? QStringLiteral("Qt's platform plugin \"%1\" could not start").arg(messages.failedPlatform)
        : QStringLiteral("Qt's platform plugin \"%1\" could not be loaded from %2")
              .arg(messages.failedPlatform, messages.failedPlatformLoadError);
}

// A thread that cannot start is the likeliest cause of a start that never ends: Qt waits on the
// threads of its display and session bus connections. Their warnings are held until the window
// has drawn, and the first gives the start's watch its line.
struct ThreadFailures
{
    std::mutex lock;
    QList<HeldMessage> held;
};
ThreadFailures threadFailures;
QtMessageHandler handlerAfterStart = nullptr;

// The line for a server that took the connection and has not answered.
QString noAnswerLine(const QString &server, const QString &consequence)
{
    return QStringLiteral("brindlepad: %1 did not answer within %2 seconds; %3\n")
        .arg(server)
        .arg(startupSilenceSeconds)
        .arg(consequence);
}

QString displayConsequence()
{
    return QStringLiteral("it needs one to show its window %1").arg(QLatin1String(selfTestNote));
}

// Enters a stage whose wait is on the display server; where the system has none, only the
// backstop applies.
void enterDisplayStage(StartupStage stage)
{
    const QString display = system::displayServer();
    enterStartupStage(stage,
        display.isEmpty() ? std::string()
                          : noAnswerLine(display, displayConsequence()).toStdString());
}

bool holdThreadFailure(QtMsgType type, const QString &text)
{
    if (!startupWatched())
        return false;
    static const QRegularExpression threadNotStarted(
        QStringLiteral("^QThread::start: Thread creation error \\((.*)\\)$"));
    const QRegularExpressionMatch match = threadNotStarted.match(text);
    if (!match.hasMatch())
        return false;
    const std::lock_guard guard(threadFailures.lock);
    if (threadFailures.held.isEmpty())
        startupThreadFailed(
            QStringLiteral("brindlepad: a thread it needs could not be started (%1), "
                           "so its window was not drawn within %2 seconds\n")
                .arg(match.captured(1))
                .arg(startupSilenceSeconds)
                .toStdString());
    threadFailures.held.append({type, text});
    return true;
}

void watchStartupMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!holdThreadFailure(type, text))
        handlerAfterStart(type, context, text);
}

// What a silent bus of Qt's accessibility support keeps from happening.
QString accessibilityConsequence()
{
    return QStringLiteral("Qt's accessibility support waits for it before the window can appear");
}

// Qt sets up its accessibility support on first use, and on X11 and Wayland waits there for the
// session bus. Setting it up here gives that wait a stage of its own, apart from making the window.
void askAccessibilityBus()
{
    const QString bus = system::accessibilitySessionBus();
    enterStartupStage(StartupStage::SessionBus,
        bus.isEmpty() ? std::string()
                      : noAnswerLine(bus, accessibilityConsequence()).toStdString());
    QAccessible::isActive();
}

// The support connects to the accessibility bus in the middle of another stage, the event loop's
// included: the wait for the bus is a stage of its own, after which the one it came in goes on.
StartupStage stageAroundAccessibilityBus = StartupStage::Fonts;
bool waitingForAccessibilityBus = false;

void accessibilityBusWaiting(const QString &bus)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!startupWatched() || !application || QThread::currentThread() != application->thread())
        return;
    stageAroundAccessibilityBus = currentStartupStage();
    waitingForAccessibilityBus = true;
    enterStartupStage(StartupStage::AccessibilityBus,
        noAnswerLine(bus, accessibilityConsequence()).toStdString());
}

void accessibilityBusDone()
{
    if (!waitingForAccessibilityBus)
        return;
    waitingForAccessibilityBus = false;
    resumeStartupStage(stageAroundAccessibilityBus);
}

// The platform plugin's library and the loader's reason for refusing it, or empty when it loads
// after all. Qt gives the reason only in debug messages, which would slow every start, so the
// library is loaded again here, on the way to the error.
QString pluginLoadError(const QString &platform, const QString &searchedFolder)
{
    QStringList folders;
    if (!searchedFolder.isEmpty())
        folders.append(searchedFolder);
    for (const QString &path : QCoreApplication::libraryPaths())
        folders.append(path + QStringLiteral("/platforms"));
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files)) {
            const QString name = file.completeBaseName();
            if (!QLibrary::isLibrary(file.fileName())
                || (name != QStringLiteral("libq") + platform
                    && name != QStringLiteral("q") + platform))
                continue;
            QLibrary library(file.filePath());
            if (library.load()) {
                library.unload();
                continue;
            }
            QString error = library.errorString();
            const QString prefix = QStringLiteral("Cannot load library %1: ").arg(file.filePath());
            if (error.startsWith(prefix))
                error.remove(0, prefix.size());
            if (!error.startsWith(u'('))
                error = QStringLiteral("(%1)").arg(error);
            return QStringLiteral("%1 %2").arg(file.filePath(), error);
        }
    }
    return {};
}

void holdStartupMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    StartupMessages &messages = *startupMessages;
    if (type == QtFatalMsg) {
        QString reason;
        if (!messages.missingPlatform.isEmpty())
            reason = QStringLiteral("%1; it needs it")
                         .arg(missingPluginText(messages.missingPlatform));
        else if (!messages.failedPlatformLoadError.isEmpty())
            reason = QStringLiteral("%1; it needs it").arg(failedPluginText(messages));
        else
            reason = QStringLiteral("cannot open a graphical display; it needs one");
        const QString line = QStringLiteral("brindlepad: %1 to show its window %2\n")
                                 .arg(reason, QLatin1String(selfTestNote));
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (holdThreadFailure(type, text))
        return;
    messages.held.append({type, text});
    // Qt 6's plugin loader writes these for each plugin it tries in vain.
    static const QRegularExpression notFound(
        QStringLiteral("^Could not find the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression notStarted(
        QStringLiteral("^Could not load the Qt platform plugin \"([^\"]*)\" in \"([^\"]*)\""));
    if (const QRegularExpressionMatch match = notFound.match(text); match.hasMatch()) {
        if (messages.missingPlatform.isEmpty())
            messages.missingPlatform = match.captured(1);
        messages.platformAttemptsEnd = messages.held.size();
    } else if (const QRegularExpressionMatch match = notStarted.match(text); match.hasMatch()) {
        if (messages.failedPlatform.isEmpty()) {
            messages.failedPlatform = match.captured(1);
            messages.failedPlatformLoadError
                = pluginLoadError(match.captured(1), match.captured(2));
        }
        messages.platformAttemptsEnd = messages.held.size();
    }
}

QApplication *startQApplication()
{
    // Qt reads its own options from the command line; the program's arguments are not for it.
    static int argc = 1;
    static char name[] = "brindlepad";
    static char *argv[] = {name, nullptr};

    StartupMessages messages;
    startupMessages = &messages;
    enterDisplayStage(StartupStage::Display);
    const QtMessageHandler previous = qInstallMessageHandler(holdStartupMessage);
    auto *application = new QApplication(argc, argv);
    qInstallMessageHandler(previous);
    startupMessages = nullptr;
    if (messages.platformAttemptsEnd > 0) {
        const QString reason = messages.missingPlatform.isEmpty()
            ? failedPluginText(messages)
            : missingPluginText(messages.missingPlatform);
        qt_message_output(QtWarningMsg, QMessageLogContext(),
            QStringLiteral("brindlepad: %1; using \"%2\" instead")
                .arg(reason, QGuiApplication::platformName()));
    }
    for (qsizetype i = messages.platformAttemptsEnd; i < messages.held.size(); ++i)
        qt_message_output(messages.held[i].type, QMessageLogContext(), messages.held[i].text);
    if (startupWatched())
        handlerAfterStart = qInstallMessageHandler(watchStartupMessage);
    return application;
}

// Every size of the icon from the pixels made at build time: no PNG is decoded at start.
QIcon applicationIcon()
{
    QIcon icon;
    for (std::size_t i = 0; i < windowIconPixelsCount; ++i) {
        const IconPixels &size = windowIconPixels[i];
        icon.addPixmap(
            QPixmap::fromImage(QImage(reinterpret_cast<const uchar *>(size.argb), size.width,
                                   size.height, size.width * 4, QImage::Format_ARGB32),
                Qt::NoFormatConversion));
    }
    return icon;
}

} // namespace

// Tells the application when the window it watches paints for the first time.
class FirstFrame : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            Application::sharedApplication().windowDidDraw();
        }
        return false;
    }
};

struct Application::Private
{
    std::unique_ptr<QApplication> application;
    NativeDesktop desktop;
    ApplicationDelegate *delegate = nullptr;
    std::unique_ptr<Menu> mainMenu;
    std::unique_ptr<QMenuBar> applicationMenuBar;
    FirstFrame firstFrame;
    bool terminated = false;
};

Application::Application()
    : d(std::make_unique<Private>())
{
    // The fonts load while Qt connects to the display; the window's text needs them first.
    std::thread fonts = system::loadFontsAhead();
    d->application.reset(startQApplication());
    system::askAheadForWindowPlacement();
    enterStartupStage(StartupStage::Fonts);
    if (fonts.joinable())
        fonts.join();
    system::watchAccessibilityBusConnections(accessibilityBusWaiting, accessibilityBusDone);
    askAccessibilityBus();
    system::askAheadForWindowPlacement();
    // Making and showing the window waits on the display server.
    enterDisplayStage(StartupStage::Window);
    QCoreApplication::setApplicationName(QStringLiteral("Brindlepad"));
    // Ties the window to the installed desktop entry (its icon and name in docks and panels).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.brindlepad.Brindlepad"));
    // Every window's and alert's icon (_NET_WM_ICON on X11), for task bars and window
    // switchers that do not look it up through the desktop entry.
    if (system::setsWindowIcons())
        QGuiApplication::setWindowIcon(applicationIcon());
    // Closing the window ends the program through its delegate, not behind its back.
    QApplication::setQuitOnLastWindowClosed(false);
    Desktop::setCurrent(&d->desktop);
}

Application::~Application()
{
    Desktop::setCurrent(nullptr);
}

Application &Application::sharedApplication()
{
    static Application *shared = new Application; // lives until the process ends
    return *shared;
}

void Application::setDelegate(ApplicationDelegate *delegate)
{
    d->delegate = delegate;
}

int Application::run()
{
    // Launching finishes before the loop takes its first event, as on a Mac, so the display
    // server maps the window while Qt sets up its accessibility bridge on entering the loop.
    // From then on the start waits for the window's first frame.
    if (d->delegate)
        d->delegate->applicationDidFinishLaunching({this});
    if (d->terminated)
        return 0;
    if (startupWatched()) {
        if (system::watchDisplayConnection()) {
            enterStartupStage(StartupStage::FirstFrame,
                QStringLiteral("brindlepad: %1 sent nothing for %2 seconds once its window was "
                               "shown, and the window was never drawn\n")
                    .arg(system::displayServer())
                    .arg(startupSilenceSeconds)
                    .toStdString(),
                StartupProgress::DisplayTraffic);
        } else {
            // Without the display reader to watch, the display's answers cannot be told from the
            // program's own timers, which wake the loop: in practice only the backstop applies.
            enterDisplayStage(StartupStage::FirstFrame);
        }
    }
    QApplication::exec();
    return 0;
}

void Application::windowDidShow(QWidget &window)
{
    if (startupWatched())
        window.installEventFilter(&d->firstFrame);
}

void Application::windowDidDraw()
{
    if (!startupWatched())
        return;
    stopStartupWatch();
    qInstallMessageHandler(handlerAfterStart);
    const std::lock_guard guard(threadFailures.lock);
    for (const HeldMessage &message : std::as_const(threadFailures.held))
        qt_message_output(message.type, QMessageLogContext(), message.text);
    threadFailures.held.clear();
}

void Application::terminate(Object *)
{
    // Leaves every running event loop, a modal alert's included, so run() returns. Remembered,
    // because exit() before the main loop has started is lost.
    d->terminated = true;
    QCoreApplication::exit(0);
}

void Application::setMainMenu(std::unique_ptr<Menu> menu)
{
    d->mainMenu = std::move(menu);
    // A menu bar without a parent is the global one.
    if (!system::menusLiveInWindows())
        d->applicationMenuBar.reset(makeMenuBar(*d->mainMenu, nullptr));
}

Menu *Application::mainMenu() const
{
    return d->mainMenu.get();
}

void Application::activateIgnoringOtherApps(bool ignoring)
{
    system::activateApplication(ignoring);
    if (!m_keyWindow)
        return;
    m_keyWindow->orderFront(nullptr);
    m_keyWindow->qtWindow()->activateWindow();
}

bool Application::sendAction(const Selector &action, Responder *target, Object *sender)
{
    if (target)
        return target->tryToPerform(action, sender);
    QWidget *start = QApplication::focusWidget();
    if (!start && m_keyWindow)
        start = m_keyWindow->qtWindow()->focusWidget();
    for (QWidget *widget = start; widget; widget = widget->parentWidget()) {
        if (auto *responder = dynamic_cast<Responder *>(widget);
            responder && responder->tryToPerform(action, sender))
            return true;
    }
    return tryToPerform(action, sender);
}

bool Application::tryToPerform(const Selector &action, Object *)
{
    if (action.name != "terminate:")
        return false;
    Desktop::current().terminate();
    return true;
}

} // namespace platform
