// Alerts that GNOME's Wayland session knows as modal dialogs of their window.
#pragma once

class QWidget;

namespace platform {

// Tells the compositor that a dialog just shown is modal for its parent window, where only a
// protocol of the compositor's own can say so: on GNOME (mutter) a toplevel with a parent is
// otherwise placed as a new window, in the corner, rather than over that window. Called right
// after show(), before the dialog is first drawn, which is when the compositor places it.
// Nothing happens elsewhere.
void markModalDialog(QWidget &dialog);

} // namespace platform
