/*
 * Checks the mini player's view together with the service, the navigation and the route observer,
 * with plain calls in place of a pointer and no window. minimiseMovie puts a playing movie into
 * the service; from that and the window size the view works out where the video enters, rests and
 * is dragged, and a drop writes the place back to the service. The mini player ends by close, by
 * expand, or through the observer when its route is taken off other than by a pop.
 */
#include "app/core/detached_task.h"
#include "app/playerpage/mini/mini_player_route_observer.h"
#include "app/playerpage/mini/mini_player_service.h"
#include "app/playerpage/mini/mini_player_view.h"
#include "tests/playerpage/player_page_rig.h"
#include "tests/support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::PlayerPageWorld;
using testing::viewOf;
using testing::runTask;

class MiniPlayerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The navigation is given a plain pointer, so TearDown takes the observer off while it
        // still exists.
        world.navigation->addObserver(&routes);
        view.setWindowSize(QSizeF(1280, 820));
    }
    void TearDown() override { world.navigation->removeObserver(&routes); }

    // A movie playing on its page, minimised from the whole window.
    PlayerScreenController* minimiseMovie(std::optional<QRectF> from = QRectF(0, 0, 1280, 820))
    {
        PlayerScreenController* screen = world.open(testing::movie());
        if (!screen) return nullptr;
        world.play(std::chrono::seconds(3600));
        service->minimise(viewOf(screen), from);
        return screen;
    }

    PlayerPageWorld world;
    std::shared_ptr<MiniPlayerService> service = std::make_shared<MiniPlayerService>(world.navigation);
    MiniPlayerRouteObserver routes{service};
    MiniPlayerView view{service};
};

TEST_F(MiniPlayerViewTest, ItEntersFromWhereTheScreenWasAndRestsBottomRight)
{
    EXPECT_FALSE(view.shown()) << "the desktop never minimises";
    QSignalSpy changes(&view, &MiniPlayerView::changed);
    PlayerScreenController* screen = minimiseMovie(QRectF(0, 0, 1280, 820));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(view.shown());
    EXPECT_EQ(view.screen(), screen);
    EXPECT_TRUE(screen->isMinimised());
    // 320 by 180 with 12 free at the right and 76 at the bottom: 1280 - 12 - 320 = 948 and 820 -
    // 76 - 180 = 564.
    EXPECT_EQ(view.restingRect(), QRectF(948, 564, 320, 180));
    // The entry runs from 0 to 1: a start at 0 plays all of it, a start at 1 skips it.
    EXPECT_EQ(view.entryStart(), 0.0);
    EXPECT_EQ(view.entryRectAt(0), QRectF(0, 0, 1280, 820));
    EXPECT_EQ(view.entryRectAt(1), view.restingRect());
    const QRectF halfway = view.entryRectAt(0.5);
    // An even movement from 0 to 948 would be at 474 here.
    EXPECT_GT(halfway.x(), 948 / 2.0) << "eased out: past half the way at half the time";
    EXPECT_FALSE(view.fillsWindow());
    EXPECT_FALSE(view.chromeHidden());

    // Without the screen's rectangle it appears at rest at once.
    runTask(service->dismiss());
    service->minimise(viewOf(screen), std::nullopt);
    EXPECT_EQ(view.entryStart(), 1.0);
    EXPECT_EQ(view.entryRectAt(view.entryStart()), view.restingRect());
}

TEST_F(MiniPlayerViewTest, ADragMovesItInsideTheWindowAndTheDropSnapsToTheNearerSideForTheRun)
{
    ASSERT_NE(minimiseMovie(), nullptr);
    view.beginDrag(948, 564);
    // 948 - 500 = 448 and 564 - 100 = 464.
    view.dragBy(-500, -100);
    EXPECT_TRUE(view.dragging());
    EXPECT_EQ(view.dragRect(), QRectF(448, 464, 320, 180));
    // Steps add up from the last rectangle: x stays at 448, while y is held at 564, the lowest
    // place allowed.
    view.dragBy(0, 5000);
    EXPECT_EQ(view.dragRect(), QRectF(448, 564, 320, 180)) << "kept clear of the bottom bar";
    view.endDrag();
    EXPECT_FALSE(view.dragging());
    EXPECT_EQ(view.restingRect(), QRectF(12, 564, 320, 180)) << "436 from the left, 500 from the right";
    // The place is stored in the service and not just in the view, so the next minimised screen
    // can rest there too.
    EXPECT_EQ(service->lastOffset(), QPointF(12, 564));

    // Exactly half-way goes right.
    view.beginDrag(12, 300);
    // 12 + 468 = 480, which is 468 away from the resting place on either side.
    view.dragBy(468, 0);
    view.endDrag();
    EXPECT_EQ(view.restingRect(), QRectF(948, 300, 320, 180));

    // A smaller window keeps the place inside it.
    view.setWindowSize(QSizeF(500, 400));
    // The stored place (948, 300) lies outside this window, so it is held to 500 - 12 - 200 = 288
    // and 400 - 76 - 112.5 = 211.5.
    EXPECT_EQ(view.restingRect(), QRectF(288, 211.5, 200, 112.5));
}

TEST_F(MiniPlayerViewTest, CloseStopsThePlaybackOnceAndLetsTheScreenGo)
{
    PlayerScreenController* screen = minimiseMovie();
    ASSERT_NE(screen, nullptr);
    const auto pausesBefore = world.fakeEngine().pauses.size();
    view.close();
    world.settle();
    EXPECT_FALSE(view.shown());
    EXPECT_TRUE(screen->isExiting());
    EXPECT_GT(world.fakeEngine().pauses.size(), pausesBefore);

    // A screen already on its way out is left to its own close.
    service->minimise(viewOf(screen), std::nullopt);
    view.close();
    world.settle();
    // Still shown, because close() does not dismiss a screen that is already exiting.
    EXPECT_TRUE(view.shown());
}

TEST_F(MiniPlayerViewTest, ExpandGoesBackToTheFullPlayer)
{
    PlayerScreenController* screen = minimiseMovie();
    ASSERT_NE(screen, nullptr);
    world.navigation->popRouteIfPossible();
    world.advance(std::chrono::seconds(1));
    // The player's route was popped above, so expand has to open it anew over home.
    ASSERT_TRUE(view.expand());
    world.settle();
    EXPECT_FALSE(view.shown());
    EXPECT_FALSE(screen->isMinimised());
    EXPECT_EQ(world.navigation->topRoute(), QStringLiteral("player"));
    EXPECT_FALSE(view.expand()) << "nothing left to expand";
}

TEST_F(MiniPlayerViewTest, ARouteTakenOffTheNavigatorEndsTheMiniPlayerAndAPopDoesNot)
{
    ASSERT_NE(minimiseMovie(), nullptr);
    world.navigation->popRouteIfPossible();
    world.advance(std::chrono::seconds(1));
    EXPECT_TRUE(view.shown()) << "going back from the player is how it got minimised";

    // Started without being awaited, so the next check sees the state before the routes have
    // settled; the mini player may end only after that.
    startDetached(world.navigation->goAsRoot(QStringLiteral("home")));
    EXPECT_TRUE(view.shown()) << "not before the navigator settled";
    world.settle();
    EXPECT_FALSE(view.shown());
}

} // namespace
} // namespace tavelin
