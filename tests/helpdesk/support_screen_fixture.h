#pragma once

#include "app/core/service_locator.h"
#include "app/helpdesk/create/create_support_ticket_screen.h"
#include "app/helpdesk/list/support_tickets_screen.h"
#include "app/helpdesk/thread/support_thread_screen.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/localization/date_formats.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/page_lifecycle_host.h"
#include "app/kit/pages/page_marker_service.h"
#include "app/kit/theme/app_theme.h"
#include "app/kit/theme/theme_variant_model.h"
#include "app/storage/stored_record.h"
#include "platform/backend/backend_transport.h"
#include "platform/system/key_value_preferences.h"
#include "tests/helpdesk/support_world.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/quick_items.h"
#include "tests/support/screenshots.h"
#include "tests/support/stand_in_route.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

namespace tavelin {

// The three support routes as the program registers them, in a window with
// the app's navigator and dialog host, over the real use cases, the inbox
// and the service stand-in, with a signed-in user. The list is opened from
// a stand-in "home".
class SupportScreenFixture : public SupportWorld {
protected:
    void SetUp() override
    {
        SupportWorld::SetUp();
        signIn();
        // The user is already signed in when the inbox is made, and start is not called here.
        inbox = makeInbox();
        testing::runTask(initDateFormats());
        ServiceLocator& locator = ServiceLocator::instance();
        // The locator outlives a single test, so it is emptied before anything is registered and
        // again in TearDown.
        locator.reset();
        locator.registerLazySingleton<PageMarkerService>([] { return std::make_shared<PageMarkerService>(); });
        locator.registerSingleton<AppLogger>(logger);
        locator.registerSingleton<AppLifecycleObserver>(lifecycle);
        locator.registerSingleton<DialogService>(dialogs);
        locator.registerSingleton<NavigationService>(navigation);
        registerRecordReader<ThemePrefs>(locator);
        auto model = std::make_shared<ThemeVariantModel>(std::make_shared<ThemePrefsStore>(logger, boxes.opener));
        locator.registerSingleton<AppTheme>(std::make_shared<AppTheme>(model));
        // Tests compare visible texts, so the language is fixed here instead of following the
        // machine.
        translator->initialize(QStringLiteral("en_US"));
        locator.registerSingleton<Translator>(translator);
        locator.registerSingleton<SupportInbox>(inbox);
        locator.registerSingleton<OpenSupportTicket>(std::make_shared<OpenSupportTicket>(repository, logger));
        locator.registerSingleton<LoadSupportTickets>(std::make_shared<LoadSupportTickets>(repository, logger));
        locator.registerSingleton<LoadSupportTicket>(std::make_shared<LoadSupportTicket>(repository, logger));
        locator.registerSingleton<SendSupportMessage>(std::make_shared<SendSupportMessage>(repository, logger));
        locator.registerSingleton<SetSupportTicketOpen>(std::make_shared<SetSupportTicketOpen>(repository, logger));
        locator.registerSingleton<MarkSupportTicketRead>(std::make_shared<MarkSupportTicketRead>(repository, logger));
        locator.registerSingleton<DeleteSupportTicket>(std::make_shared<DeleteSupportTicket>(repository, logger));
        // Routes must be known before openList pushes them. "home" is a plain page from the test's
        // own QML; the other three are the program's routes.
        navigation->registerRoutes({testing::standInRoute(QStringLiteral("home"), testQml("SupportStubPage.qml")), supportTicketsRoute(),
            createSupportTicketRoute(), supportThreadRoute()});
        // Lets the QML files of the tests import modules that are built into the program's
        // resources.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Connected before the window is loaded, so warnings raised during loading are collected
        // too and a test can check the list.
        QObject::connect(&engine, &QQmlApplicationEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& error : list) warnings.append(error.toString());
        });
    }
    void TearDown() override
    {
        // Pages go first, while the services they were built on are still registered. The locator
        // is reset only after the wait below, and the client in SupportWorld is taken down last.
        navigation->releaseAllPages();
        // A request a test left on its way (a reload the test did not wait
        // for) is answered while the client still exists; nothing is shown
        // of it, as its page has gone.
        QTest::qWait(300);
        engine.clearComponentCache();
        ServiceLocator::instance().reset();
        SupportWorld::TearDown();
    }

    static QUrl testQml(const char* name)
    {
        // The QML files are read from the source tree, in the qml folder beside this header. The
        // path is the one the compiler was given, so a relative one depends on the working
        // directory.
        return QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("qml/") + QString::fromLatin1(name)));
    }

    // Opens the window on "home", then the list, and waits until it has loaded.
    QQuickItem* openList()
    {
        // Each step that fails gives nullptr, so the caller has to check the result before it uses
        // the page.
        engine.load(testQml("SupportTestWindow.qml"));
        // A QML file that cannot be loaded throws nothing; it just leaves the engine without a
        // root object.
        if (engine.rootObjects().isEmpty()) return nullptr;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        if (!QTest::qWaitForWindowExposed(window)) return nullptr;
        window->requestActivate();
        // Best effort: the offscreen platform may never report the window active.
        (void)QTest::qWaitForWindowActive(window);
        navigation->pushRoute(QStringLiteral("home"));
        if (!waitForPage(QStringLiteral("page-home"))) return nullptr;
        navigation->pushRoute(SupportTicketsScreen::kRoute);
        if (!waitForPage(QStringLiteral("supportTicketsPage"))) return nullptr;
        // Any status other than these two ends the wait, so the page comes back whatever the
        // outcome of the load. listScreen() may be dereferenced because the wait before this has
        // put the list on top; with another route on top it gives nullptr.
        if (!testing::waitUntil([&] { return listScreen()->status() != QStringLiteral("loading") && listScreen()->status() != QStringLiteral("initial"); }))
            return nullptr;
        return currentPage();
    }
    // Waits until the page is on top and its transition has ended.
    bool waitForPage(const QString& name)
    {
        // The page can be the current one while the navigator is still moving it in, hence the
        // second wait on "busy". Clicks are aimed at positions, and those shift during a
        // transition.
        if (!testing::waitUntil([&] { return currentPage() && currentPage()->objectName() == name; })) return false;
        return testing::waitUntil([&] { return !window->findChild<QQuickItem*>(QStringLiteral("navigator"))->property("busy").toBool(); });
    }

    QQuickItem* currentPage() const { return testing::currentPageOf(window); }
    QQuickItem* find(const QString& name) const { return testing::findItem(currentPage(), name); }
    // The first visible item of that name anywhere in the window (menus and dialogs live above the pages).
    QQuickItem* findShown(const QString& name) const
    {
        QList<QQuickItem*> items;
        testing::collectItems(window->contentItem(), items);
        for (QQuickItem* item : items) {
            // Hidden items of the same name are passed over, so a dialog that is still in the tree
            // but closed does not count.
            if (item->objectName() == name && item->isVisible()) return item;
        }
        return nullptr;
    }
    bool shown(const QString& name) const
    {
        // Gives false both for an item that is missing and for one that is there but hidden.
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    QString textOf(QQuickItem* item) const { return item ? item->property("text").toString() : QStringLiteral("<none>"); }
    void click(QQuickItem* item)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on without the click.
        ASSERT_NE(item, nullptr);
        // The click goes to the middle of the item in window coordinates, so that point has to be
        // inside the window and not covered by another item.
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Drags the list down from its top by the mouse, as a pull to refresh.
    void pullDown(QQuickItem* list)
    {
        ASSERT_NE(list, nullptr);
        QPoint at = list->mapToScene(QPointF(list->width() / 2, 20)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        // Twenty moves of 10 pixels take the pointer 200 pixels down, from 20 to 220 below the top
        // of the list. One single jump would give the list just one move event to read the drag
        // from.
        for (int i = 0; i < 20; ++i) {
            at.ry() += 10;
            QTest::mouseMove(window, at, 10);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, at, 10);
    }
    // Types into a field of the page, as a paste would.
    void fill(const QString& field, const QString& text)
    {
        QQuickItem* box = find(field);
        ASSERT_NE(box, nullptr) << field.toStdString();
        QQuickItem* editor = box->property("editor").value<QQuickItem*>();
        ASSERT_NE(editor, nullptr);
        // Setting the property sends no key events, so handlers for single keys do not run.
        editor->setProperty("text", text);
    }
    QString snackText() const { return textOf(findShown(QStringLiteral("snackText"))); }

    SupportTicketsScreen* listScreen() const { return screenOf<SupportTicketsScreen>(SupportTicketsScreen::kRoute); }
    SupportThreadScreen* threadScreen() const { return screenOf<SupportThreadScreen>(SupportThreadScreen::kRoute); }
    template <class Screen>
    Screen* screenOf(const QString& route) const
    {
        // Gives nullptr when no page is open, when another route is on top or when the controller
        // is of another class. Callers that dereference the result should first wait for the page.
        PageLifecycleHost* page = navigation->topPage();
        return page && navigation->topRoute() == route ? qobject_cast<Screen*>(page->controller()) : nullptr;
    }
    // The subjects of the cards in list order.
    QStringList cardSubjects() const
    {
        QStringList subjects;
        // Counts up from ticketCard-0 and stops at the first number that is not found. A card the
        // view has not created therefore ends the list, even if the model has more tickets.
        for (int i = 0;; ++i) {
            QQuickItem* card = find(QStringLiteral("ticketCard-") + QString::number(i));
            if (!card) break;
            subjects.append(card->property("subject").toString());
        }
        return subjects;
    }
    void keep(const QString& page, const QString& state)
    {
        if (!testing::screenshotsWanted()) return;
        // The language is passed on with a hyphen, so "de_DE" becomes "de-DE".
        const QString language = translator->locale().replace(u'_', u'-');
        EXPECT_FALSE(testing::keepScreenshot(window, page, state, language).isEmpty());
    }
    // Keeps the picture in English and in German.
    void keepInBothLanguages(const QString& page, const QString& state)
    {
        keep(page, state);
        translator->setLocale(QStringLiteral("de_DE"));
        // The short wait runs the event loop, so the page can take on the new texts before the
        // picture is made.
        QTest::qWait(50);
        keep(page, state);
        // English is put back because the rest of the test may compare texts.
        translator->setLocale(QStringLiteral("en_US"));
        QTest::qWait(50);
    }
    // The service's row of the ticket.
    json::object serviceTicket(const QString& id) const
    {
        for (const auto& row : standin.rows(QStringLiteral("support_tickets"))) {
            if (jsonTextMember(row.get_object(), "id") == id) return row.get_object();
        }
        // Marks the test as failed but lets it go on, so the caller gets an empty object for an
        // unknown id.
        ADD_FAILURE() << "no ticket " << id.toStdString();
        return {};
    }
    void putMessage(const QString& ticketId, const QString& id, const char* sender, const QString& body, const char* at)
    {
        standin.putRow(QStringLiteral("support_messages"), json::object{{"id", toJsonString(id)}, {"ticket_id", toJsonString(ticketId)},
                                                              {"sender_type", sender}, {"body", toJsonString(body)}, {"created_at", at}});
    }

    testing::BoxTestEnvironment boxes;
    std::shared_ptr<AppLifecycleObserver> lifecycle = std::make_shared<AppLifecycleObserver>(true);
    std::shared_ptr<DialogService> dialogs = std::make_shared<DialogService>(nullptr);
    // Built from the lifecycle, so it has to stay declared below it; members are initialized in
    // the order they are declared.
    std::shared_ptr<NavigationService> navigation = std::make_shared<NavigationService>(logger, lifecycle);
    std::shared_ptr<Translator> translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
    std::shared_ptr<SupportInbox> inbox;
    // Declared after the services, so it is destroyed before them and its QML objects go while the
    // fixture still holds those services.
    QQmlApplicationEngine engine;
    // Set by openList and owned by the engine as its root object, so it must not be deleted here.
    QQuickWindow* window = nullptr;
    QStringList warnings;
};

} // namespace tavelin
