/*
 * Loads the settings list alone in a small QML window and checks that focus and selection follow
 * the row table. A test opens the list, waits until the first row has the focus, then calls the
 * list's move function and reads back its focused id. State goes in through properties of the
 * list's model, and the list rebuilds its rows from them.
 */
#include "tests/browse/detail/browse_screen_fixture.h"

namespace tavelin {
namespace {

using testing::findItem;
using testing::waitUntil;

// The remote-control settings list in a TV-sized window, steered by keys.
class DpadSettingsScreenTest : public testing::BrowseScreenFixture {
protected:
    // Gives nullptr when a step fails, so callers assert the result and print the collected QML
    // warnings. The model is set only after the window has loaded, so callers also wait for the
    // first focus before they press anything.
    QQuickItem* openList(bool withHomeContent)
    {
        // Found next to this source file, so the source tree has to be there when the test runs.
        engine.load(QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("qml/DpadTestWindow.qml"))));
        if (engine.rootObjects().isEmpty()) return nullptr;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        if (!window || !QTest::qWaitForWindowExposed(window)) return nullptr;
        // Being exposed is required above, but being active is only tried: another window may hold
        // the keyboard, and the presses don't depend on it.
        window->requestActivate();
        (void)QTest::qWaitForWindowActive(window);
        QQuickItem* list = window->findChild<QQuickItem*>(QStringLiteral("dpadList"));
        if (!list) return nullptr;
        QObject* model = list->property("model").value<QObject*>();
        model->setProperty("hasHomeContent", withHomeContent);
        model->setProperty("languageName", QStringLiteral("English"));
        return list;
    }
    QString focused(QQuickItem* list) const { return list->property("focusedId").toString(); }
    // An arrow press, as the list's key handler takes it; the display's
    // other windows may hold the keyboard while the suite runs in parallel.
    static void press(QQuickItem* list, bool down) { QMetaObject::invokeMethod(list, "move", Q_ARG(QVariant, down)); }
};

TEST_F(DpadSettingsScreenTest, TheArrowsFollowTheNeighbourTableAndSelectRunsTheRow)
{
    QQuickItem* list = openList(true);
    ASSERT_NE(list, nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return focused(list) == QStringLiteral("tv_set_accounts"); })) << "the first row has the focus";
    EXPECT_EQ(findItem(list, QStringLiteral("dpadSettingsTitle"))->property("text").toString(), QStringLiteral("Settings"));
    keep(QStringLiteral("tv-settings"), QStringLiteral("accounts-focused"));

    // The last id stands twice on purpose. Six presses lead from accounts to logout, and the
    // seventh has to leave the focus there. The press upwards then lands on analytics, which it
    // would not after a wrap to the top.
    const QStringList downwards{QStringLiteral("tv_set_refresh"), QStringLiteral("tv_set_categories"), QStringLiteral("tv_set_language"),
        QStringLiteral("tv_set_light_mode"), QStringLiteral("tv_set_analytics"), QStringLiteral("tv_set_logout"), QStringLiteral("tv_set_logout")};
    for (const QString& next : downwards) {
        press(list, true);
        EXPECT_TRUE(waitUntil([&] { return focused(list) == next; })) << next.toStdString() << " was " << focused(list).toStdString();
    }
    press(list, false);
    EXPECT_TRUE(waitUntil([&] { return focused(list) == QStringLiteral("tv_set_analytics"); }));
    // Called on the row by name, without a key event; the window then shows the id of the chosen
    // row.
    QMetaObject::invokeMethod(findItem(list, QStringLiteral("tv_set_analytics")), "selected");
    EXPECT_TRUE(waitUntil([&] { return window->property("chosen").toString() == QStringLiteral("tv_set_analytics"); }));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(DpadSettingsScreenTest, WithoutTheHomeContentDownGoesFromAccountsToCategories)
{
    QQuickItem* list = openList(false);
    ASSERT_NE(list, nullptr) << warnings.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return focused(list) == QStringLiteral("tv_set_accounts"); }));
    EXPECT_EQ(findItem(list, QStringLiteral("tv_set_refresh")), nullptr);
    press(list, true);
    ASSERT_TRUE(waitUntil([&] { return focused(list) == QStringLiteral("tv_set_categories"); }));
    QObject* model = list->property("model").value<QObject*>();
    // Changed while the focus is on the second row. On the first row, a rebuild that wrongly went
    // back to the autofocus row would go unnoticed.
    model->setProperty("analyticsConsent", true);
    model->setProperty("lightMode", true);
    ASSERT_TRUE(waitUntil([&] { return findItem(list, QStringLiteral("tv_set_analytics")) != nullptr; }));
    EXPECT_EQ(findItem(findItem(list, QStringLiteral("tv_set_analytics")), QStringLiteral("dpadRowLabel"))->property("text").toString(),
        QStringLiteral("Usage statistics and crash reports  ·  On"));
    EXPECT_EQ(focused(list), QStringLiteral("tv_set_categories")) << "rebuilt rows keep the focus where it was";
    // The id above is what the list reports; this asks the rebuilt item itself, and both have to
    // agree.
    EXPECT_TRUE(findItem(list, QStringLiteral("tv_set_categories"))->hasFocus());
    keep(QStringLiteral("tv-settings"), QStringLiteral("marked-rows"));
}

} // namespace
} // namespace tavelin
