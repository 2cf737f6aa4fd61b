// Control-Tab and Control-Shift-Tab out of a text view.
#include "FocusKeys.h"

#include "System.h"

namespace platform {

FocusMove focusMoveOutOfTextView(const Event &event)
{
    if (event.keyCode() != KeyCodeTab || !(event.modifierFlags() & system::controlKeyFlag()))
        return FocusMove::None;
    return event.modifierFlags() & EventModifierFlagShift ? FocusMove::Previous : FocusMove::Next;
}

} // namespace platform
