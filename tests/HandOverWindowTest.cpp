// The window during a hand-over to a real registered handler (Linux, private XDG folders): it
// goes as soon as the handler runs, and comes back as it was when the handler cannot start.
#include "app/Controller.h"
#include "core/TargetURL.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/NativeDesktop.h"
#include "platform/appkit/Window.h"
#include "support/SchemeHandler.h"
#include "ui/LaunchSequence.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

using namespace platform;

namespace {

// The show and hide events a widget receives, in order.
class Visibility : public QObject
{
public:
    std::string events;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            events += event->type() == QEvent::Show ? "show " : "hide ";
        return false;
    }
};

} // namespace

TEST(HandOverWindow, GoesOnceTheHandlerRunsAndComesBackWhenItCannotStart)
{
    SchemeHandler handler;
    handler.applyToThisProcess();
    const std::string failing = handler.folder() + "/fail";
    const std::string program = handler.folder() + "/handler";
    // Exits at once as a wrapper that cannot run its program does, or keeps running.
    std::ofstream(program) << "#!/bin/sh\n[ -e " << failing << " ] && exit 127\nsleep 1\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    handler.registerEntry("Exec=" + program + " %u\n");
    std::ofstream{failing};

    auto controller = std::make_shared<Controller>(runLaunchSequence);
    controller->applicationDidFinishLaunching({});
    QMainWindow *window = controller->window()->qtWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QWidget *editor = window->focusWidget();
    ASSERT_TRUE(editor);
    Visibility visibility;
    window->installEventFilter(&visibility);
    NativeDesktop desktop;
    const URL url = core::targetURL({u"one", u"two"});

    EXPECT_FALSE(desktop.openURL(url));
    EXPECT_EQ(visibility.events, "hide show ");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->focusWidget(), editor);
    EXPECT_EQ(Application::sharedApplication().keyWindow(), controller->window().get());

    visibility.events.clear();
    std::filesystem::remove(failing);
    EXPECT_TRUE(desktop.openURL(url));
    EXPECT_EQ(visibility.events, "hide ");
    EXPECT_FALSE(window->isVisible());
}

// While the handler's start is being confirmed the program is busy, not frozen: its windows are
// still served (painted, and kept by a Wayland compositor, where they stay shown), and the
// pointer says it is busy; a handler that fails within that moment brings the window back.
TEST(HandOverWindow, IsServedAndBusyWhileTheStartIsConfirmed)
{
    SchemeHandler handler;
    handler.applyToThisProcess();
    const std::string program = handler.folder() + "/handler";
    std::ofstream(program) << "#!/bin/sh\nsleep 0.3\nexit 1\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    handler.registerEntry("Exec=" + program + " %u\n");

    auto controller = std::make_shared<Controller>(runLaunchSequence);
    controller->applicationDidFinishLaunching({});
    QMainWindow *window = controller->window()->qtWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    std::optional<Qt::CursorShape> cursorMeanwhile;
    QTimer::singleShot(100, [&] {
        const QCursor *cursor = QApplication::overrideCursor();
        cursorMeanwhile = cursor ? cursor->shape() : Qt::ArrowCursor;
    });
    NativeDesktop desktop;

    EXPECT_FALSE(desktop.openURL(core::targetURL({u"one"})));
    EXPECT_EQ(cursorMeanwhile, Qt::BusyCursor) << "nothing was served during the wait";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window->isVisible());
}
