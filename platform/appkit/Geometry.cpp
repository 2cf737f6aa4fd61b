// The autoresizing rule.
#include "Geometry.h"

#include <algorithm>

namespace platform {

namespace {

// Moves `origin` and grows `length` along one axis by their shares of `delta`.
void resizeAxis(double &origin, double &length, double delta, bool minFlexible, bool sizeFlexible,
    bool maxFlexible)
{
    const int flexible = minFlexible + sizeFlexible + maxFlexible;
    if (flexible == 0)
        return;
    const double share = delta / flexible;
    if (minFlexible)
        origin += share;
    if (sizeFlexible)
        length = std::max(0.0, length + share);
}

} // namespace

Rect autoresizedFrame(const Rect &frame, unsigned mask, double dw, double dh)
{
    Rect result = frame;
    resizeAxis(result.x, result.width, dw, mask & ViewMinXMargin, mask & ViewWidthSizable,
        mask & ViewMaxXMargin);
    resizeAxis(result.y, result.height, dh, mask & ViewMinYMargin, mask & ViewHeightSizable,
        mask & ViewMaxYMargin);
    return result;
}

} // namespace platform
