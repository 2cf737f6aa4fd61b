// The reading side of an editable text: what a controller needs of an editor.
#pragma once

#include "platform/foundation/String.h"

#include <functional>

namespace platform {

class Text
{
public:
    virtual ~Text() = default;
    // The whole text as the user typed it, lines separated by line feeds.
    virtual String string() const = 0;
    // The same text in consecutive pieces, in order, each passed to `read` until it answers false:
    // a reader that needs only the start of a long text reads no more of it. The pieces are valid
    // only during the call that gets them.
    virtual void readString(const std::function<bool(StringView piece)> &read) const
    {
        read(string());
    }
};

} // namespace platform
