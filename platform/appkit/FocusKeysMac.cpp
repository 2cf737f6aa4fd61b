// Control-Tab and Control-Shift-Tab: Qt reports the Control key as MetaModifier on macOS (its
// ControlModifier is Command), which reads as the Control flag here.
#include "FocusKeys.h"

namespace platform {

FocusMove focusMoveOutOfTextView(const Event &event)
{
    if (event.keyCode() != KeyCodeTab || !(event.modifierFlags() & EventModifierFlagControl))
        return FocusMove::None;
    return event.modifierFlags() & EventModifierFlagShift ? FocusMove::Previous : FocusMove::Next;
}

} // namespace platform
