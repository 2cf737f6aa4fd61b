// What an editable text tells its delegate.
#pragma once

#include "Object.h"

namespace platform {

class TextDelegate
{
public:
    virtual ~TextDelegate() = default;
    // Called once, when the user first changes the text.
    virtual void textDidBeginEditing(const Notification &notification) = 0;
};

} // namespace platform
