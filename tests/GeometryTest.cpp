// The autoresizing rule, for every mask the window uses and the ways masks combine.
#include "platform/appkit/Geometry.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Autoresizing, MovesAndStretchesTheFlexiblePartsOnly)
{
    const Rect frame{20, 65, 520, 270};
    const struct
    {
        unsigned mask;
        double dw, dh;
        Rect expected;
    } cases[] = {
        {ViewNotSizable, 100, 50, frame},
        {ViewMinXMargin, 100, 50, {120, 65, 520, 270}},
        {ViewMaxXMargin, 100, 50, frame},
        {ViewWidthSizable, 100, 50, {20, 65, 620, 270}},
        {ViewMinYMargin, 100, 50, {20, 115, 520, 270}},
        {ViewHeightSizable, -40, -50, {20, 65, 520, 220}},
        {ViewWidthSizable | ViewHeightSizable, -100, 50, {20, 65, 420, 320}},
        {ViewWidthSizable | ViewMinYMargin, 100, -30, {20, 35, 620, 270}},
        // Several flexible parts on one axis share the change equally.
        {ViewMinXMargin | ViewWidthSizable, 100, 0, {70, 65, 570, 270}},
        {ViewMinXMargin | ViewWidthSizable | ViewMaxXMargin, 90, 0, {50, 65, 550, 270}},
        {ViewMinYMargin | ViewMaxYMargin, 0, 50, {20, 90, 520, 270}},
        // A size never turns negative.
        {ViewWidthSizable, -600, 0, {20, 65, 0, 270}},
    };
    for (const auto &c : cases) {
        const Rect result = autoresizedFrame(frame, c.mask, c.dw, c.dh);
        EXPECT_EQ(result, c.expected) << "mask " << c.mask << " by " << c.dw << ", " << c.dh;
    }
}
