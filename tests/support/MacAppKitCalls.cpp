// Stands in for the AppKit and kernel calls of the macOS build (platform/appkit/mac/System.mm,
// Debugger.cpp) where the Mac's other system files are tested on Qt's offscreen platform: there is
// no NSWindow to centre, no NSApp to activate, no Mac kernel to ask, and no workspace may ever be
// reached from a test.
#include "platform/appkit/System.h"

namespace platform::system {

void windowCreated(QMainWindow &)
{
    // There is no NSWindow whose style could drift.
}

bool centerBySystem(QMainWindow &)
{
    // As System.mm answers on any platform but Qt's own macOS one.
    return false;
}

void activateApplication(bool) { }

bool beingDebugged()
{
    return false;
}

void prepareToOpenURL(const URL &) { }

bool openURL(const URL &, const std::function<void()> &)
{
    return false;
}

} // namespace platform::system
