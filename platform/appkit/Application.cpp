// The application object over QApplication.
#include "Application.h"

#include "ApplicationDelegate.h"
#include "IconPixels.h"
#include "Menu.h"
#include "MenuBarPlacement.h"
#include "NativeDesktop.h"
#include "PlatformPluginPackage.h"
#include "Window.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Qt ends the process with abort() and a core dump when no platform plugin can start: because
// the one the environment asks for is not installed, or because none reaches a display. While
// QApplication starts, its messages are held back; a fatal one is replaced by one plain line
// that says which of the two it was, and exit status 1. Once Qt is up, the several lines of a
// plugin that could not start before another one did become one, and the rest are passed on.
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
    qsizetype platformAttemptsEnd = 0; // the held messages up to here are the attempts'
};
StartupMessages *startupMessages = nullptr;

const char selfTestNote[] = "(brindlepad --self-test runs without one)";

QString missingPluginText(const QString &platform)
{
    const QString package = packageWithPlatformPlugin(platform);
    return QStringLiteral("Qt's platform plugin \"%1\" is not installed%2")
        .arg(
            platform, package.isEmpty() ? QString() : QStringLiteral(" (package %1)").arg(package));
}

void holdStartupMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    Q_UNUSED(context);
    StartupMessages &messages = *startupMessages;
    if (type == QtFatalMsg) {
        const QString line = messages.missingPlatform.isEmpty()
            ? QStringLiteral("brindlepad: cannot open a graphical display; it needs one to show "
                             "its window %1\n")
                  .arg(QLatin1String(selfTestNote))
            : QStringLiteral("brindlepad: %1; it needs it to show its window %2\n")
                  .arg(missingPluginText(messages.missingPlatform), QLatin1String(selfTestNote));
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    messages.held.append({type, text});
    // Qt 6's plugin loader says so, in these words, for each plugin it tries in vain.
    static const QRegularExpression notFound(
        QStringLiteral("^Could not find the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression notStarted(
        QStringLiteral("^Could not load the Qt platform plugin \"([^\"]*)\""));
    if (const QRegularExpressionMatch match = notFound.match(text); match.hasMatch()) {
        if (messages.missingPlatform.isEmpty())
            messages.missingPlatform = match.captured(1);
        messages.platformAttemptsEnd = messages.held.size();
    } else if (const QRegularExpressionMatch match = notStarted.match(text); match.hasMatch()) {
        if (messages.failedPlatform.isEmpty())
            messages.failedPlatform = match.captured(1);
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
    const QtMessageHandler previous = qInstallMessageHandler(holdStartupMessage);
    auto *application = new QApplication(argc, argv);
    qInstallMessageHandler(previous);
    startupMessages = nullptr;
    if (messages.platformAttemptsEnd > 0) {
        const QString reason = messages.missingPlatform.isEmpty()
            ? QStringLiteral("Qt's platform plugin \"%1\" could not start")
                  .arg(messages.failedPlatform)
            : missingPluginText(messages.missingPlatform);
        qt_message_output(QtWarningMsg, QMessageLogContext(),
            QStringLiteral("brindlepad: %1; using \"%2\" instead")
                .arg(reason, QGuiApplication::platformName()));
    }
    for (qsizetype i = messages.platformAttemptsEnd; i < messages.held.size(); ++i)
        qt_message_output(messages.held[i].type, QMessageLogContext(), messages.held[i].text);
    return application;
}

// The icon in every size compiled in, from the pixels made at build time: no PNG is decoded.
QIcon applicationIcon()
{
    QIcon icon;
    for (std::size_t i = 0; i < windowIconPixelsCount; ++i) {
        const IconPixels &size = windowIconPixels[i];
        icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar *>(size.argb),
            size.width, size.height, size.width * 4, QImage::Format_ARGB32)));
    }
    return icon;
}

} // namespace

struct Application::Private
{
    std::unique_ptr<QApplication> application;
    NativeDesktop desktop;
    ApplicationDelegate *delegate = nullptr;
    std::unique_ptr<Menu> mainMenu;
    std::unique_ptr<QMenuBar> applicationMenuBar;
};

Application::Application()
    : d(std::make_unique<Private>())
{
    d->application.reset(startQApplication());
    QCoreApplication::setApplicationName(QStringLiteral("Brindlepad"));
    // Ties the window to the installed desktop entry (its icon and name in docks and panels).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.brindlepad.Brindlepad"));
    // Every window's and alert's icon (_NET_WM_ICON on X11), for task bars and window
    // switchers that do not look it up through the desktop entry.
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
    QTimer::singleShot(0, d->application.get(), [this] {
        if (d->delegate)
            d->delegate->applicationDidFinishLaunching({this});
    });
    QApplication::exec();
    return 0;
}

void Application::terminate(Object *)
{
    // Leaves every running event loop, a modal alert's included, so run() returns.
    QCoreApplication::exit(0);
}

void Application::setMainMenu(std::unique_ptr<Menu> menu)
{
    d->mainMenu = std::move(menu);
    d->applicationMenuBar = makeApplicationMenuBar(*d->mainMenu);
}

Menu *Application::mainMenu() const
{
    return d->mainMenu.get();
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
