/*
 * Checks how the mini player's video rectangle becomes fractions of the window, first through the
 * static fractionsOf and then through a scope whose setters update the fractions and signal each
 * real change.
 */
#include "app/playerpage/mini/mini_player_scope.h"
#include "app/playerpage/mini/video_surface_layout.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(MiniPlayerScopeTest, TheVideoIsGivenAsFractionsOfTheWindow)
{
    struct Case {
        const char* name;
        QSizeF window;
        bool fills;
        VideoFractions fractions;
    };
    // The first two rows leave 12 free at the right and 76 at the bottom: 1280 - 12 = 1268 and 820
    // - 76 = 744, then 500 - 12 = 488 and 400 - 76 = 324. The last two both give the whole window,
    // one through the flag, the other because a zero size cannot be divided by.
    const Case cases[] = {
        // At rest bottom right: 948..1268 of 1280, 564..744 of 820.
        {"desktop window", {1280, 820}, false, {948.0 / 1280, 564.0 / 820, 1268.0 / 1280, 744.0 / 820}},
        // 200 × 112.5 at (288, 211.5).
        {"shortest side 400", {500, 400}, false, {288.0 / 500, 211.5 / 400, 488.0 / 500, 324.0 / 400}},
        {"filling the window", {280, 158}, true, {0, 0, 1, 1}},
        {"a window not laid out yet", {0, 0}, false, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF resting = VideoSurfaceLayout(c.window).restingRect(std::nullopt);
        const VideoFractions got = MiniPlayerScope::fractionsOf(resting, c.window, c.fills);
        EXPECT_DOUBLE_EQ(got.left, c.fractions.left);
        EXPECT_DOUBLE_EQ(got.top, c.fractions.top);
        EXPECT_DOUBLE_EQ(got.right, c.fractions.right);
        EXPECT_DOUBLE_EQ(got.bottom, c.fractions.bottom);
    }
}

TEST(MiniPlayerScopeTest, ItsFractionsFollowTheRectangleAndTheFillFlag)
{
    MiniPlayerScope scope;
    QSignalSpy changed(&scope, &MiniPlayerScope::changed);
    scope.setWindowSize({1000, 500});
    scope.setVideoRect({100, 50, 400, 200});
    // 100/1000, 50/500, (100 + 400)/1000 and (50 + 200)/500.
    EXPECT_EQ((VideoFractions{scope.left(), scope.top(), scope.right(), scope.bottom()}), (VideoFractions{0.1, 0.1, 0.5, 0.5}));
    scope.setFills(true);
    EXPECT_EQ((VideoFractions{scope.left(), scope.top(), scope.right(), scope.bottom()}), VideoFractions{});
    scope.setFills(true);
    // One each for the size, the rectangle and the first setFills(true).
    EXPECT_EQ(changed.count(), 3) << "an unchanged value is no change";
}

} // namespace
} // namespace tavelin
