// The editor's two keys.
#include "EntryView.h"

#include "platform/desktop/Desktop.h"

using namespace platform;

void EntryView::keyDown(const Event &event)
{
    if (event.keyCode() == KeyCodeReturn && (event.modifierFlags() & EventModifierFlagCommand)) {
        // Held for the whole run, even if the property were replaced meanwhile.
        if (const std::shared_ptr<const SubmitAction> action = submit(); action && *action)
            (*action)();
        return;
    }
    if (event.keyCode() == KeyCodeEscape) {
        // While a composition is open, Escape belongs to it: it withdraws the composition, as
        // input methods do, and the program stays.
        if (hasMarkedText()) {
            discardMarkedText();
            return;
        }
        Desktop::current().terminate();
        return;
    }
    TextView::keyDown(event);
}
