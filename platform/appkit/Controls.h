// The window's controls: a text label and a push button.
#pragma once

#include "View.h"
#include "platform/desktop/Object.h"

#include <QLabel>
#include <QPushButton>

#include <functional>

namespace platform {

class TextField : public QLabel, public View
{
public:
    // A label: one line of text, not editable, not selectable, without a border.
    static TextField *labelWithString(const String &text);

private:
    TextField();
};

class Button : public QPushButton, public Object, public View
{
public:
    // A push button that sends `action` to `target`, which it does not own, with itself as the
    // sender. It has no key equivalent, so Return never presses it.
    template <typename Target>
    static Button *buttonWithTitle(
        const String &title, Target *target, void (Target::*action)(Object *sender))
    {
        return new Button(title, [target, action](Object *sender) { (target->*action)(sender); });
    }

    String title() const { return m_title; }
    // What a click does: sends the action.
    void performClick();

    // Shows the title with the mnemonic marked in it ("&Cancel"), where the system has them.
    void setShownTitle(const QString &text) { setText(text); }

private:
    Button(const String &title, std::function<void(Object *)> send);

    String m_title;
    std::function<void(Object *)> m_send;
};

} // namespace platform
