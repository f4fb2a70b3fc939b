/*
 * Checks the service that holds a minimised player screen, without a window or a view. A screen
 * goes in by minimise and leaves by dismiss, which drops it, or by expand, which keeps its
 * controller as the saved one and opens the player route again. The spy counts the changed signals
 * across these steps.
 */
#include "app/playerpage/mini/mini_player_service.h"
#include "tests/playerpage/player_page_rig.h"
#include "tests/support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::PlayerPageWorld;
using testing::viewOf;
using testing::runTask;

class MiniPlayerServiceTest : public ::testing::Test {
protected:
    PlayerPageWorld world;
    // Built from the world's navigation and watched by the spy below, so these three members must
    // stay in this order.
    MiniPlayerService service{world.navigation};
    QSignalSpy changes{&service, &MiniPlayerService::changed};
};

TEST_F(MiniPlayerServiceTest, WithNothingMinimisedExpandAndDismissChangeNothing)
{
    world.navigation->pushRoute(QStringLiteral("home"));
    world.settle();
    const int depth = world.navigation->depth();
    EXPECT_FALSE(service.expand());
    runTask(service.dismiss());
    world.settle();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(world.navigation->depth(), depth);
    EXPECT_FALSE(service.isMinimised());
}

TEST_F(MiniPlayerServiceTest, ExpandHandsTheControllerBackAndOpensThePlayerWithItsOwnParameters)
{
    PlayerScreenController* screen = world.open(testing::movie(QStringLiteral("m7")));
    ASSERT_NE(screen, nullptr);
    service.minimise(viewOf(screen), QRectF(0, 0, 1280, 720));
    service.setLastOffset(QPointF(12, 300));
    world.navigation->popRouteIfPossible();
    world.settle();
    ASSERT_EQ(world.navigation->topRoute(), QStringLiteral("home"));
    // The minimise is the one change; setLastOffset and the pop signal none.
    EXPECT_EQ(changes.size(), 1);

    world.advance(std::chrono::seconds(1));
    ASSERT_TRUE(service.expand());
    world.settle();
    EXPECT_FALSE(service.isMinimised());
    // Compared by address: the same controller object is handed on, not a new one.
    EXPECT_EQ(service.savedController().get(), screen);
    EXPECT_EQ(service.windowRect(), std::nullopt);
    EXPECT_EQ(service.lastOffset(), QPointF(12, 300)) << "the user's place is kept for the run";
    EXPECT_EQ(changes.size(), 2);
    ASSERT_EQ(world.navigation->topRoute(), QStringLiteral("player"));
    world.navigation->topPage()->start(nullptr);
    world.settle();
    const auto* reopened = qobject_cast<PlayerScreenController*>(world.navigation->topPage()->controller());
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->pageParams().has_value());
    // The id m7 was given only to the first page, so finding it here shows that the route was
    // opened with the minimised screen's parameters.
    EXPECT_EQ(reopened->pageParams()->queue.first().id, QStringLiteral("m7"));
}

TEST_F(MiniPlayerServiceTest, DismissDropsTheMinimisedScreenAndANewMinimiseForgetsTheSavedOne)
{
    PlayerScreenController* screen = world.open(testing::movie());
    ASSERT_NE(screen, nullptr);
    service.minimise(viewOf(screen), std::nullopt);
    runTask(service.dismiss());
    EXPECT_FALSE(service.isMinimised());
    // One change for the minimise and one for the dismiss.
    EXPECT_EQ(changes.size(), 2);
    EXPECT_FALSE(service.expand()) << "nothing left to expand";

    service.minimise(viewOf(screen), std::nullopt);
    ASSERT_TRUE(service.expand());
    // The expand above left a saved controller, which this minimise has to clear.
    service.minimise(viewOf(screen), QRectF(1, 2, 3, 4));
    EXPECT_EQ(service.savedController(), nullptr);
}

TEST_F(MiniPlayerServiceTest, WithoutNavigationExpandIsRefused)
{
    PlayerScreenController* screen = world.open(testing::movie());
    ASSERT_NE(screen, nullptr);
    MiniPlayerService orphan{nullptr};
    orphan.minimise(viewOf(screen), std::nullopt);
    // With no navigation there is nowhere to open the player, so the refusal has to come before
    // the minimised screen is given up.
    EXPECT_FALSE(orphan.expand());
    EXPECT_TRUE(orphan.isMinimised());
}

} // namespace
} // namespace tavelin
