// Submission: the in-flight guard, extraction within the batch limits, and the hand-over.
#include "Controller.h"

#include "core/Batch.h"
#include "core/TargetURL.h"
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

    // The editor's text is read only until it exceeds a limit, so that the limits alert comes as
    // soon for a text of any length.
    core::Batch batch(maximumTitleCount, maximumJoinedLength);
    editor()->readString([&batch](StringView piece) { return batch.append(piece); });
    Desktop &desktop = Desktop::current();
    if (batch.exceedsLimits()) {
        desktop.runModal(limitsAlert());
        return;
    }
    const StringList list = batch.titles();
    if (list.empty()) {
        desktop.beep();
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
