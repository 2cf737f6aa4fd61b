// Qt's keys and modifiers mapped to virtual key codes and modifier flags.
#include "Event.h"

#include "QtString.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace platform {

namespace {

// The ANSI layout's key codes of the letters A to Z.
constexpr std::uint16_t letterKeyCodes[26] = {
    0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46, 45, 31, 35, 12, 15, 1, 17, 32, 9, 13, 7, 16, 6};

std::uint16_t keyCodeOf(const QKeyEvent &event)
{
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return letterKeyCodes[key - Qt::Key_A];
    switch (key) {
    case Qt::Key_Return:
        // Some systems report the keypad's Enter as Return with the keypad flag.
        return event.modifiers() & Qt::KeypadModifier ? KeyCodeKeypadEnter : KeyCodeReturn;
    case Qt::Key_Enter:
        return KeyCodeKeypadEnter;
    case Qt::Key_Escape:
        return KeyCodeEscape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return KeyCodeTab;
    case Qt::Key_Space:
        return KeyCodeSpace;
    case Qt::Key_Backspace:
        return KeyCodeDelete;
    case Qt::Key_Left:
        return KeyCodeLeftArrow;
    case Qt::Key_Right:
        return KeyCodeRightArrow;
    case Qt::Key_Down:
        return KeyCodeDownArrow;
    case Qt::Key_Up:
        return KeyCodeUpArrow;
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
