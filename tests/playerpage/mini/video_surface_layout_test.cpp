/*
 * Pins the geometry of a floating video with fixed numbers: its size and allowed range for a given
 * window, where it rests, how drags and drops are limited, how it moves in on entry, and when the
 * video fills the whole window. The cases are independent, each asking a freshly given window or a
 * static function.
 */
#include "app/playerpage/mini/video_surface_layout.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(VideoSurfaceLayoutTest, SizeAndRangeFollowTheWindow)
{
    struct Case {
        const char* name;
        QSizeF window;
        SurfaceInsets insets;
        QSizeF size;
        // The numbers are the least and greatest x, then the least and greatest y, of the top left
        // corner. For the desktop window 1280 - 320 - 12 = 948, but 820 - 180 - 76 = 564, so more
        // room stays free below than on the other sides. Insets come as left, top, right, bottom
        // and add to these margins: 12 + 10 = 22 and 948 - 30 = 918.
        FloatingRange range;
    };
    const Case cases[] = {
        {"desktop window", {1280, 820}, {}, {320, 180}, {12, 948, 12, 564}},
        {"shortest side 400", {500, 400}, {}, {200, 112.5}, {12, 288, 12, 211.5}},
        {"small window keeps the least width", {240, 200}, {}, {160, 90}, {12, 68, 12, 34}},
        {"insets keep it off the edges", {1280, 820}, {10, 20, 30, 40}, {320, 180}, {22, 918, 32, 524}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VideoSurfaceLayout layout(c.window, c.insets);
        EXPECT_EQ(layout.floatingSize(), c.size);
        EXPECT_EQ(layout.range(), c.range);
    }
}

TEST(VideoSurfaceLayoutTest, ItRestsBottomRightUntilTheUserDropsItElsewhere)
{
    const VideoSurfaceLayout layout({1280, 820});
    EXPECT_EQ(layout.restingRect(std::nullopt), QRectF(948, 564, 320, 180));
    EXPECT_EQ(layout.restingRect(QPointF(12, 300)), QRectF(12, 300, 320, 180));
    EXPECT_EQ(layout.restingRect(QPointF(2000, -50)), QRectF(948, 12, 320, 180)) << "a drop from a larger window is kept inside";
}

TEST(VideoSurfaceLayoutTest, ADragStaysInTheRangeAndADropSnapsToTheNearerSide)
{
    const VideoSurfaceLayout layout({1280, 820});
    // The first drag is a plain sum. The second would reach (-152, 1500), so x is held at its
    // least value and y at its greatest.
    EXPECT_EQ(layout.dragged(QPointF(948, 564), QPointF(-100, -64)), QPointF(848, 500));
    EXPECT_EQ(layout.dragged(QPointF(848, 500), QPointF(-1000, 1000)), QPointF(12, 564));

    struct Drop {
        QPointF at;
        QPointF lands;
    };
    // The middle between 12 and 948 is 480. Only x snaps to a side; y is merely kept in range, as
    // 900 becoming 564 shows.
    const Drop drops[] = {
        {{480, 200}, {948, 200}}, // exactly half-way: right
        {{479.5, 200}, {12, 200}},
        {{480.5, 200}, {948, 200}},
        {{-40, 900}, {12, 564}},
    };
    for (const Drop& drop : drops) {
        SCOPED_TRACE(drop.at.x());
        EXPECT_EQ(layout.snapped(drop.at), drop.lands);
    }
}

TEST(VideoSurfaceLayoutTest, TheEntryAnimationEasesFromTheScreensRectangleToRest)
{
    const QRectF from(0, 0, 1280, 720);
    const QRectF to(948, 564, 320, 180);
    EXPECT_EQ(VideoSurfaceLayout::entryRect(from, to, 0), from);
    EXPECT_EQ(VideoSurfaceLayout::entryRect(from, to, 1), to);
    const QRectF half = VideoSurfaceLayout::entryRect(from, to, 0.5);
    // From x 0 to 948 a linear move would be at 474 here. Only bounds are checked, so the exact
    // curve may change.
    EXPECT_GT(half.x(), 948 * 0.5) << "eased out: past the linear half-way point";
    EXPECT_LT(half.x(), 948);
    EXPECT_GT(half.x(), VideoSurfaceLayout::entryRect(from, to, 0.4).x());
    EXPECT_EQ(VideoSurfaceLayout::entryStart(true), 0.0);
    EXPECT_EQ(VideoSurfaceLayout::entryStart(false), 1.0) << "nothing to come from: at rest at once";
}

TEST(VideoSurfaceLayoutTest, TheVideoFillsOnlyAWindowShrunkToTheSmallPlayer)
{
    struct Case {
        const char* name;
        PictureInPictureState state;
        QSizeF window;
        bool fills;
    };
    // The first two rows differ only in size: a shortest side of 158 fills, one of 300 does not.
    const Case cases[] = {
        {"app window shrunk", {.supported = true, .active = true}, {280, 158}, true},
        {"shortest side 300", {.supported = true, .active = true}, {533, 300}, false},
        {"platform's own window", {.supported = true, .active = true, .nativeWindow = true}, {280, 158}, false},
        {"not active", {.supported = true}, {280, 158}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VideoSurfaceLayout::fillsWindow(c.state, c.window), c.fills);
    }
}

} // namespace
} // namespace tavelin
