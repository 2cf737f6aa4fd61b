// The application object over QApplication.
#include "Application.h"

#include "ApplicationDelegate.h"
#include "Menu.h"
#include "MenuBarPlacement.h"
#include "NativeDesktop.h"
#include "Window.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// Outside any namespace, as Qt's macro requires.
static void registerIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace platform {

namespace {

// Qt ends the process with abort() and a core dump when its platform plugin cannot reach a
// display. While QApplication starts, its messages are held back; a fatal one is replaced by
// one plain line and exit status 1, and the others are passed on once Qt is up.
struct HeldMessage
{
    QtMsgType type;
    QString text;
};
QList<HeldMessage> *heldMessages = nullptr;

void holdStartupMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fputs("brindlepad: cannot open a graphical display; it needs one to show its window "
                   "(brindlepad --self-test runs without one)\n",
            stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    Q_UNUSED(context);
    heldMessages->append({type, text});
}

QApplication *startQApplication()
{
    // Qt reads its own options from the command line; the program's arguments are not for it.
    static int argc = 1;
    static char name[] = "brindlepad";
    static char *argv[] = {name, nullptr};

    QList<HeldMessage> held;
    heldMessages = &held;
    const QtMessageHandler previous = qInstallMessageHandler(holdStartupMessage);
    auto *application = new QApplication(argc, argv);
    qInstallMessageHandler(previous);
    heldMessages = nullptr;
    for (const HeldMessage &message : held)
        qt_message_output(message.type, QMessageLogContext(), message.text);
    return application;
}

// The icon in every size compiled in.
QIcon applicationIcon()
{
    registerIcons();
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString &size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        icon.addFile(sizes.filePath(size + QStringLiteral("/org.brindlepad.Brindlepad.png")));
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
