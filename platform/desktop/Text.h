// The reading side of an editable text: what a controller needs of an editor.
#pragma once

#include "platform/foundation/String.h"

namespace platform {

class Text
{
public:
    virtual ~Text() = default;
    // The whole text as the user typed it, lines separated by line feeds.
    virtual String string() const = 0;
};

} // namespace platform
