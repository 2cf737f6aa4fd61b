// How many of Qt's device-independent pixels one point of the window's geometry is, and the
// conversion of lengths between the two. Qt's own scaling (high-DPI screens, QT_SCALE_FACTOR)
// comes on top of it.
#pragma once

#include "System.h"

#include <cmath>

namespace platform {

// 1 for interface fonts up to the size the layout was drawn for; where the user chose a larger
// one, in proportion to it, so that text keeps fitting its frame.
inline double pointScale()
{
    return system::pointScale();
}

inline int pixelsFromPoints(double points, double scale = pointScale())
{
    return static_cast<int>(std::lround(points * scale));
}

inline double pointsFromPixels(int pixels, double scale = pointScale())
{
    return pixels / scale;
}

} // namespace platform
