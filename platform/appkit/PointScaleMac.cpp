// On macOS a point is a point: the system font has one size, the one the layout was drawn for,
// and the user's display scaling is Qt's device pixel ratio.
#include "PointScale.h"

namespace platform {

double pointScale()
{
    return 1;
}

} // namespace platform
