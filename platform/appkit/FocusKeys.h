// The keys that move the keyboard focus out of a text view, where Tab itself inserts a tab:
// Control-Tab to the next control and Control-Shift-Tab to the previous one, as in AppKit's and
// GTK's text views.
#pragma once

#include "Event.h"

#include <cstdint>

namespace platform {

enum class FocusMove { None, Next, Previous };

FocusMove focusMoveOutOfTextView(const Event &event);

} // namespace platform
