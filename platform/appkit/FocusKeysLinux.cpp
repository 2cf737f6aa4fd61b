// Qt reports the Ctrl key as ControlModifier, which reads as the Command flag here.
#include "FocusKeys.h"

namespace platform {

std::uint64_t controlKeyFlag()
{
    return EventModifierFlagCommand;
}

} // namespace platform
