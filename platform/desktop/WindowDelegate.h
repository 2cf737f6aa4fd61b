// What a window tells its delegate.
#pragma once

#include "Object.h"

namespace platform {

class WindowDelegate
{
public:
    virtual ~WindowDelegate() = default;
    // Called when the window is about to close, by its close control or from code.
    virtual void windowWillClose(const Notification &notification) = 0;
};

} // namespace platform
