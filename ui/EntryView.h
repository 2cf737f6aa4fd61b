// The editor the list is typed into: Command-Return sends it, Escape quits, and every other key
// edits the text as usual.
#pragma once

#include "platform/appkit/TextView.h"

#include <functional>
#include <memory>

class EntryView : public platform::TextView
{
public:
    using SubmitAction = std::function<void()>;

    using platform::TextView::TextView;

    // Return with Command, whatever else is held, runs the submit action once and inserts
    // nothing. Escape, with any modifiers, withdraws an open composition, or else ends the
    // program. Every other key, Return alone and the keypad's Enter included, goes to the text
    // view.
    void keyDown(const platform::Event &event) override;

    // The action that sends the list; none until set. The editor keeps its own copy.
    std::shared_ptr<const SubmitAction> submit() const { return m_submit; }
    void setSubmit(SubmitAction submit)
    {
        m_submit = std::make_shared<const SubmitAction>(std::move(submit));
    }

private:
    std::shared_ptr<const SubmitAction> m_submit;
};
