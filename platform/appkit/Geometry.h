// Rectangles in points with the origin at the bottom-left and y growing upward, and the rule by
// which a view follows its superview's size.
#pragma once

namespace platform {

struct Size
{
    double width = 0;
    double height = 0;
    friend bool operator==(const Size &, const Size &) = default;
};

struct Rect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    Size size() const { return {width, height}; }
    friend bool operator==(const Rect &, const Rect &) = default;
};

// Which parts of a view's frame take up a change of its superview's size.
enum AutoresizingMask : unsigned {
    ViewNotSizable = 0,
    ViewMinXMargin = 1,
    ViewWidthSizable = 2,
    ViewMaxXMargin = 4,
    ViewMinYMargin = 8,
    ViewHeightSizable = 16,
    ViewMaxYMargin = 32,
};

// The frame after the superview grew by dw and dh (either may be negative). On each axis the
// flexible parts, margins and size, share the change equally; with none flexible the frame keeps
// its origin and size, so the far margin takes it all. A size never drops below zero.
Rect autoresizedFrame(const Rect &frame, unsigned mask, double dw, double dh);

} // namespace platform
