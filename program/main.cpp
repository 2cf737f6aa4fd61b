// Entry point: the self-test when asked for it, otherwise the application.
#include "app/Controller.h"
#include "app/SelfTest.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/ProcessStart.h"
#include "platform/appkit/StartupWatch.h"
#include "ui/LaunchSequence.h"

#include <cstring>
#include <memory>

int main(int argc, const char **argv)
{
    platform::prepareProcessStart();
    // Only the first argument is looked at, and only this exact switch means anything.
    if (argc > 1 && std::strcmp(argv[1], "--self-test") == 0)
        return runSelfTest();

    // A start that waits for an answer that does not come ends with a line on what it waited for.
    platform::watchStartup();
    platform::Application &application = platform::Application::sharedApplication();
    // Shared, so that the editor's submit action can refer to it weakly.
    const auto controller = std::make_shared<Controller>(runLaunchSequence);
    application.setDelegate(controller.get());
    return application.run();
}
