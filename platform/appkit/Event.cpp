// Qt's keys and modifiers mapped to virtual key codes and modifier flags.
#include "Event.h"

#include "QtString.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace platform {

namespace {

std::uint16_t keyCodeOf(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return:
        // Some systems report the keypad's Enter as Return with the keypad flag.
        return event.modifiers() & Qt::KeypadModifier ? KeyCodeKeypadEnter : KeyCodeReturn;
    case Qt::Key_Enter:
        return KeyCodeKeypadEnter;
    case Qt::Key_Escape:
        return KeyCodeEscape;
    case Qt::Key_Alt:
        return KeyCodeOption;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return KeyCodeTab;
    default:
        return KeyCodeUnknown;
    }
}

std::uint64_t modifierFlagsOf(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    std::uint64_t flags = 0;
    // Qt already maps ⌘ to ControlModifier and the Control key to MetaModifier on macOS.
    if (modifiers & Qt::ControlModifier)
        flags |= EventModifierFlagCommand;
    if (modifiers & Qt::MetaModifier)
        flags |= EventModifierFlagControl;
    if (modifiers & Qt::ShiftModifier)
        flags |= EventModifierFlagShift;
    if (modifiers & Qt::AltModifier)
        flags |= EventModifierFlagOption;
    if (modifiers & Qt::KeypadModifier)
        flags |= EventModifierFlagNumericPad;
    return flags;
}

} // namespace

Event::Event(QKeyEvent *keyEvent)
    : m_keyEvent(keyEvent)
    , m_keyCode(keyCodeOf(*keyEvent))
    , m_modifierFlags(modifierFlagsOf(*keyEvent))
{ }

String commandKeyPrefix()
{
    // The native text of Ctrl+A less its key: "Ctrl+" (translated where Qt is), or "⌘".
    QString text = QKeySequence(Qt::ControlModifier | Qt::Key_A).toString(QKeySequence::NativeText);
    text.chop(1);
    return fromQString(text);
}

} // namespace platform
