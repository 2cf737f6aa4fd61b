// What the application object tells its delegate.
#pragma once

#include "Object.h"

namespace platform {

class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    // Called once, from inside the event loop, when the application has finished launching.
    virtual void applicationDidFinishLaunching(const Notification &notification) = 0;
};

} // namespace platform
