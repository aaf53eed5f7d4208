// Rectangle sizes: the distance between the edges whichever way round they are, capped at the
// largest int32 where the edges lie further apart (frames read from templates can hold any
// int32; under the sanitizers an overflow here ends the program).
#include <gtest/gtest.h>

#include <climits>

#include "core/XRect.h"

TEST(Rects, WidthAndHeightAreTheEdgeDistanceCappedAtTheInt32Range) {
    struct Case {
        XRect rect;
        int32 width;
        int32 height;
    };
    const Case cases[] = {
        {XRect(10, 20, 110, 70), 100, 50},
        {XRect(110, 70, 10, 20), 100, 50},  // reversed edges
        {XRect(), 1, 1},                    // the default rectangle: 0,0,-1,-1
        {XRect(-5, -5, -5, -5), 0, 0},
        {XRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), INT_MAX, INT_MAX},
        {XRect(INT_MAX, INT_MAX, -2147483639, -2147483639), INT_MAX, INT_MAX},
        {XRect(INT_MIN, 0, -1, INT_MAX), INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rect.Width(), c.width) << c.rect.left << "," << c.rect.right;
        EXPECT_EQ(c.rect.Height(), c.height) << c.rect.top << "," << c.rect.bottom;
    }
}
