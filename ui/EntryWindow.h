// What the entry window is made of: its texts, its buttons, and every frame and autoresizing mask,
// in points with the origin at the bottom-left. The launch sequence builds the window from this
// table; the window tests and the end-to-end tests (through tests/support/Facts.cpp) read it rather
// than restate it.
#pragma once

#include "app/Controller.h"
#include "platform/appkit/Geometry.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/String.h"

namespace entryWindow {

// Where a view sits in its superview and how it follows the superview's size.
struct Placement
{
    platform::Rect frame;
    unsigned autoresizingMask;
};

inline constexpr const char16_t *title = u"Add List to Things";
inline constexpr unsigned styleMask = platform::WindowStyleMaskTitled
    | platform::WindowStyleMaskClosable | platform::WindowStyleMaskResizable;
inline constexpr platform::Rect contentRect{0, 0, 560, 390};
inline constexpr platform::Size minSize{460, 320};

// The hint above the editor; it also titles the editor for screen readers.
inline constexpr Placement hint{
    {20, 350, 520, 20}, platform::ViewWidthSizable | platform::ViewMinYMargin};
// "One task per line • Return adds a line • Ctrl+Return sends to Inbox", with the platform's
// own name for the Command modifier ("⌘" on macOS).
platform::String hintText();

inline constexpr Placement scrollView{
    {20, 65, 520, 270}, platform::ViewWidthSizable | platform::ViewHeightSizable};
// The editor fills the scroll view's visible area and grows with its text inside it.
inline constexpr unsigned editorMask = platform::ViewWidthSizable;
inline constexpr double editorFontSize = 16;
inline constexpr platform::Size editorInset{8, 8};
inline constexpr const char16_t *editorAccessibilityLabel = u"Tasks";

// A push button along the bottom edge: its title, where it sits, and the controller's method it
// sends. `name` is how the facts tool and the tests refer to it. Where the system has mnemonics,
// the window chooses each button's letter from its title.
struct ButtonRow
{
    const char *name;
    const char16_t *title;
    Placement placement;
    void (Controller::*action)(platform::Object *sender);
};

// The buttons in the window's tab order: Ctrl+Tab from the editor reaches the first, Ctrl+Shift+Tab
// the last.
inline constexpr ButtonRow buttons[] = {
    {"cancel", u"Cancel", {{320, 18, 90, 30}, platform::ViewMinXMargin}, &Controller::close},
    {"add", u"Add to Things", {{420, 18, 120, 30}, platform::ViewMinXMargin}, &Controller::add},
};

} // namespace entryWindow
