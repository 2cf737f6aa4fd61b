// An object on the responder chain, along which actions without a target travel.
#pragma once

#include "Object.h"
#include "platform/foundation/Selector.h"

namespace platform {

class Responder
{
public:
    virtual ~Responder() = default;
    // Performs the action and answers true if this responder handles it; false passes it on.
    virtual bool tryToPerform(const Selector &action, Object *sender) = 0;
};

} // namespace platform
