// Submission: the in-flight guard, extraction, the batch limits and the hand-over.
#include "Controller.h"

#include "core/TargetURL.h"
#include "core/Titles.h"
#include "platform/appkit/Desktop.h"

using namespace platform;

Controller::Controller(LaunchSequence launchSequence)
    : m_launchSequence(std::move(launchSequence))
{ }

void Controller::applicationDidFinishLaunching(const Notification &)
{
    if (m_launchSequence)
        m_launchSequence(*this);
}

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
    // The count goes first; the length is that of the titles joined by line feeds, counted
    // without joining them.
    if (list.size() > maximumTitleCount
        || list.totalLength() + list.size() - 1 > maximumJoinedLength) {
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
