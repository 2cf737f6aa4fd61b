// What a screen reader sees of a text view: Qt's own view of a plain-text editor, and the label
// that titles it, which Qt finds by itself only when the two share a parent widget.
#pragma once

namespace platform {

// Makes Qt describe every text view created from then on this way; once is enough.
void installTextViewAccessibility();

} // namespace platform
