#pragma once

#include "tests/browse/home/home_scene.h"
#include "tests/support/quick_items.h"
#include "tests/support/source_path.h"
#include "tests/support/stand_in_route.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin::testing {

// A settings page in a window of the test's own with the app's navigator
// and dialog host, over the home scene's services, with a signed-in user.
class SettingsWindowTest : public ::testing::Test {
protected:
    SettingsWindowTest()
    {
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
        scene.answerWith(generatedCatalogue(6));
        signIn();
    }
    void TearDown() override
    {
        if (window) window->close();
        engine.clearComponentCache();
        scene.translator->setLocale(QStringLiteral("en_US"));
    }

    // A QML file of the home tests: their window and stand-in page.
    static QUrl homeTestQml(const QString& name)
    {
        return QUrl::fromLocalFile(sourceFolderOf(__FILE__).filePath(QStringLiteral("../browse/home/qml/") + name));
    }
    // A page without behaviour for a route of the program's the page leads to.
    void standIn(const QStringList& routes)
    {
        for (const QString& route : routes) {
            navigation->registerRoutes({standInRoute(route, homeTestQml(QStringLiteral("HomeStubPage.qml")))});
        }
    }
    void signIn()
    {
        world.guest = false;
        scene.auth->currentUser = Result<std::optional<AppUser>>::success(
            AppUser{QStringLiteral("u-1"), QStringLiteral("ada@example.com"), QStringLiteral("Ada Lovelace"), std::nullopt, true, true});
    }
    void beGuest()
    {
        world.guest = true;
        scene.auth->currentUser = Result<std::optional<AppUser>>::success(std::nullopt);
    }
    // The window of that QML file, shown.
    bool openWindow(const QUrl& file, QSize size)
    {
        engine.load(file);
        if (engine.rootObjects().isEmpty()) return false;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        window->resize(size);
        return QTest::qWaitForWindowExposed(window);
    }

    QQuickItem* find(const char* name) const { return window ? findItem(window->contentItem(), QString::fromLatin1(name)) : nullptr; }
    bool shown(const char* name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // Destroyed, not only closed: the next question is a dialog of its own.
    bool gone(const char* name) const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return find(name) == nullptr;
    }
    QString textOf(const char* name) const { return find(name) ? find(name)->property("text").toString() : QString(); }
    void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    QString route() const { return navigation->topRoute(); }
    // Back to the page below, once its transition has ended: until then the
    // navigation takes no new route.
    void popBackTo(const QString& below)
    {
        navigation->popRouteIfPossible();
        ASSERT_TRUE(waitUntil([&] { return route() == below && !find("navigator")->property("busy").toBool(); }));
        world.scheduler->advance(Milliseconds(300));
    }

    ShellWorld world;
    HomeScene scene{world, world.clock};
    std::shared_ptr<NavigationService> navigation = scene.navigation;
    QQmlApplicationEngine& engine = scene.engine;
    QQuickWindow* window = nullptr;
    QStringList warnings;
};

} // namespace tavelin::testing
