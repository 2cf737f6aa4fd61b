// Alerts that GNOME's Wayland session knows as modal dialogs of their window.
#pragma once

class QWidget;

namespace platform {

// Tells the compositor that a dialog just shown is modal for its parent window, where only its own
// protocol says so: otherwise GNOME's mutter places a toplevel with a parent in the corner, as a
// new window, not over its parent. Call it right after show(): the compositor places the dialog
// when it is first drawn. Elsewhere it does nothing.
void markModalDialog(QWidget &dialog);

} // namespace platform
