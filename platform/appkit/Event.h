// A key event as the program reads it: the key's virtual key code and the modifier flags, never
// the characters the key produces, so the same keys work on every keyboard layout.
#pragma once

#include "platform/foundation/String.h"

#include <cstdint>

class QKeyEvent;

namespace platform {

// The keys the program tells apart; every other key reads as KeyCodeUnknown.
enum KeyCode : std::uint16_t {
    KeyCodeReturn = 36,
    KeyCodeTab = 48,
    KeyCodeEscape = 53,
    KeyCodeOption = 58, // Alt outside macOS
    KeyCodeKeypadEnter = 76,
    KeyCodeUnknown = 0xFFFF,
};

enum EventModifierFlags : std::uint64_t {
    EventModifierFlagCapsLock = 1 << 16,
    EventModifierFlagShift = 1 << 17,
    EventModifierFlagControl = 1 << 18,
    EventModifierFlagOption = 1 << 19,
    EventModifierFlagCommand = 1 << 20, // Ctrl outside macOS
    EventModifierFlagNumericPad = 1 << 21,
};

class Event
{
public:
    explicit Event(QKeyEvent *keyEvent);

    std::uint16_t keyCode() const { return m_keyCode; }
    std::uint64_t modifierFlags() const { return m_modifierFlags; }
    QKeyEvent *qtEvent() const { return m_keyEvent; }

private:
    QKeyEvent *m_keyEvent;
    std::uint16_t m_keyCode;
    std::uint64_t m_modifierFlags;
};

// How this platform writes the Command modifier in front of a key's name: "⌘" on macOS,
// "Ctrl+" elsewhere.
String commandKeyPrefix();

} // namespace platform
