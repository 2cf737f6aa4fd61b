// Submission: the in-flight guard, extraction, the batch limits and the hand-over.
#include "Controller.h"

#include "core/TargetURL.h"
#include "core/Titles.h"
#include "platform/appkit/Desktop.h"

using namespace platform;

void Controller::add(Object *)
{
    if (adding())
        return;

    const StringList list = core::titles(editor()->string());
    Desktop &desktop = Desktop::current();
    if (list.empty()) {
        desktop.beep();
        return;
    }
    // The count goes first, so an oversized list is never joined.
    if (list.size() > maximumTitleCount
        || componentsJoinedByString(list, u"\n").size() > maximumJoinedLength) {
        desktop.runModal(
            {u"Please use a shorter list", u"Up to 250 tasks and 4,000 characters per batch."});
        return;
    }

    setAdding(true);
    if (desktop.openURL(core::targetURL(list))) {
        desktop.terminate();
        return;
    }
    // Cleared before the alert is up, so the next try runs in full.
    setAdding(false);
    desktop.runModal({u"Things could not be opened",
        u"Your list is still here. Check that Things 3 is installed."});
}

void Controller::close(Object *)
{
    Desktop::current().terminate();
}

void Controller::windowWillClose(const Notification &)
{
    Desktop::current().terminate();
}
