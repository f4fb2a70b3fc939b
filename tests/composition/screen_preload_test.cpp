#include "app/browse/home/home_route.h"
#include "app/composition/screen_preload.h"
#include "app/signin/login_screen_controller.h"
#include "tests/support/run_task.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;

class ScreenPreloadTest : public ::testing::Test {
protected:
    void SetUp() override { engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }

    QQmlEngine engine;
};

TEST_F(ScreenPreloadTest, ThePagesAreLoadedInTheBackgroundAndAMissingOneIsLeftToTheWindow)
{
    const QUrl missing(QStringLiteral("qrc:/qt/qml/Tavelin/SignIn/qml/NoSuchPage.qml"));
    ScreenPreload preload(engine, {loginRoute().page, missing, homeRoute().page});
    // Nothing waited for: the loads run on the engine's loader thread.
    EXPECT_LT(preload.loadedCount(), 2);
    ASSERT_TRUE(testing::waitUntil([&] { return preload.loadedCount() == 2; }, 20s));

    // The window's own load of a preloaded page finds it ready; the missing
    // one fails there, where it is reported.
    QQmlComponent login(&engine, loginRoute().page);
    EXPECT_TRUE(login.isReady()) << login.errorString().toStdString();
    QQmlComponent absent(&engine, missing);
    EXPECT_TRUE(absent.isError());
}

TEST_F(ScreenPreloadTest, DroppedWhileLoadingLeavesTheEngineLoadingThePagesAsBefore)
{
    {
        ScreenPreload preload(engine, {homeRoute().page, loginRoute().page});
    }
    QQmlComponent home(&engine, homeRoute().page);
    EXPECT_TRUE(home.isReady()) << home.errorString().toStdString();
    ScreenPreload again(engine, {loginRoute().page});
    EXPECT_TRUE(testing::waitUntil([&] { return again.loadedCount() == 1; }, 20s));
}

} // namespace
} // namespace tavelin
