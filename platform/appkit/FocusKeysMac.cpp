// Qt reports the Control key as MetaModifier on macOS (its ControlModifier is Command), which
// reads as the Control flag here.
#include "FocusKeys.h"

namespace platform {

std::uint64_t controlKeyFlag()
{
    return EventModifierFlagControl;
}

} // namespace platform
