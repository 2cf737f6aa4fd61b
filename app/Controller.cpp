// Submission: the in-flight guard, extraction, the batch limits and the hand-over.
#include "Controller.h"

#include "core/TargetURL.h"
#include "core/Titles.h"
#include "platform/desktop/Desktop.h"

using namespace platform;

namespace {

// The number as English writes it, with a comma between groups of three digits: "4,000".
String groupedDigits(std::size_t number)
{
    String digits;
    for (int count = 0; count == 0 || number > 0; ++count, number /= 10) {
        if (count > 0 && count % 3 == 0)
            digits.insert(digits.begin(), u',');
        digits.insert(digits.begin(), char16_t(u'0' + number % 10));
    }
    return digits;
}

} // namespace

Alert Controller::limitsAlert()
{
    return {u"Please use a shorter list",
        u"Up to " + groupedDigits(maximumTitleCount) + u" tasks and "
            + groupedDigits(maximumJoinedLength) + u" characters per batch."};
}

Alert Controller::failureAlert()
{
    return {u"Things could not be opened",
        u"Your list is still here. Check that Things 3 is installed."};
}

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
        desktop.runModal(limitsAlert());
        return;
    }

    setAdding(true);
    if (desktop.openURL(core::targetURL(list))) {
        desktop.terminate();
        return;
    }
    // Cleared before the alert is up, so the next try runs in full.
    setAdding(false);
    desktop.runModal(failureAlert());
}

void Controller::textDidBeginEditing(const Notification &)
{
    Desktop::current().prepareToOpenURL(core::targetURL({}));
}

void Controller::close(Object *)
{
    Desktop::current().terminate();
}

void Controller::windowWillClose(const Notification &)
{
    Desktop::current().terminate();
}
