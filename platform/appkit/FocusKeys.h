// The keys that move the keyboard focus out of a text view, where Tab itself inserts a tab:
// Control-Tab to the next control and Control-Shift-Tab to the previous one, as in AppKit's and
// GTK's text views. Which of Qt's modifiers is the Control key differs by system.
#pragma once

#include "Event.h"

#include <cstdint>

namespace platform {

enum class FocusMove { None, Next, Previous };

FocusMove focusMoveOutOfTextView(const Event &event);

// The modifier flag that the physical Control key sets, in FocusKeys<System>.cpp.
std::uint64_t controlKeyFlag();

} // namespace platform
