// Ctrl+Tab and Ctrl+Shift+Tab: Qt reports the Ctrl key as ControlModifier, which reads as the
// Command flag here.
#include "FocusKeys.h"

namespace platform {

FocusMove focusMoveOutOfTextView(const Event &event)
{
    if (event.keyCode() != KeyCodeTab || !(event.modifierFlags() & EventModifierFlagCommand))
        return FocusMove::None;
    return event.modifierFlags() & EventModifierFlagShift ? FocusMove::Previous : FocusMove::Next;
}

} // namespace platform
