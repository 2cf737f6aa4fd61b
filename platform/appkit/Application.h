// The one application object: the event loop, its delegate, and the end of the program.
#pragma once

#include "Object.h"

#include <memory>

namespace platform {

class ApplicationDelegate;

class Application : public Object
{
public:
    // The application object, made on first use together with the desktop services it
    // installs. Where no graphical display can be opened it says so on standard error and
    // ends the process with status 1.
    static Application &sharedApplication();

    // Not owned: the caller keeps the delegate alive while the loop runs.
    void setDelegate(ApplicationDelegate *delegate);
    ApplicationDelegate *delegate() const;

    // Runs the event loop, calling the delegate's applicationDidFinishLaunching() from inside
    // it first. Returns 0 once the application has terminated.
    int run();

    // Ends the event loop and with it the program, with status 0.
    void terminate(Object *sender);

    ~Application() override;

private:
    Application();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
