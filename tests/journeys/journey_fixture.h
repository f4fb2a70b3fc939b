#pragma once

#include "host/tavelin_program.h"
#include "tests/journeys/local_services.h"
#include "tests/journeys/qt_printers.h"

#include <QQuickItem>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace tavelin::testing {

// A journey through the real program: its start-up, composition and route
// table in this process, in its main window, with data folders of its own
// (kept over a restart) and the keychain of the session, against the
// service stand-in and the sample playlist as scripts/run starts them. The
// journey drives the screens as a user does, by the items' names, clicks
// and keys, and keeps a picture of every step it names (under Xvfb).
class JourneyScreenTest : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds kPatience{30000};

    void SetUp() override;
    void TearDown() override;

    // Starts the program and waits for its first screen; its route.
    QString startProgram();
    // Ends the run as closing the window does.
    void stopProgram();

    QQuickWindow* window() const;
    // The page on top of the navigator and the route the program has there.
    QQuickItem* page() const;
    QString route() const;
    QStringList routes() const;
    // The page once it is on top, the named one, and its transition is over;
    // none (and a failure) when it does not come.
    QQuickItem* waitForPage(const QString& objectName);
    // The named item within the page, or anywhere in the window (dialogs
    // and snack bars lie over the pages).
    QQuickItem* find(const QString& name) const;
    QQuickItem* findInWindow(const QString& name) const;
    // The named item once it is shown.
    QQuickItem* waitForItem(const QString& name, std::function<QQuickItem*()> lookup = {});

    void click(QQuickItem* item);
    // Types into a text field (its "fieldInput"), as from the keyboard.
    void type(QQuickItem* field, const QString& text);
    void press(Qt::Key key);
    // The text an item shows, or "<none>" without the item.
    static QString textOf(QQuickItem* item);

    // A picture of the window now, journey-<n>-<step>-<language>-<size>.png.
    void step(const QString& name);

    // Parts that journeys share.
    void signIn(const QString& email, const QString& password);
    // The accounts page once its saved accounts have loaded.
    bool waitForAccountsPage();
    // On the accounts page: pastes a playlist's address as a new account
    // and waits for its card; the card.
    QQuickItem* addPlaylistAccount(const QString& name, const QString& url);
    QQuickItem* addPanelAccount(const QString& name, const QString& url, const QString& username, const QString& password);
    // Clicks the account's card and waits for home with its content.
    void openHomeWith(QQuickItem* card);
    // From the sign-in page: the demo user signs in, adds the sample panel
    // scripts/run prints and opens home on it.
    void openHomeOnTheSamplePanelAsTheDemoUser();
    // On home: picks the tab (0 films, 1 series, 2 live TV) and waits for its grid.
    void openTab(int tab);
    // The titles of the tiles the grid of the current tab shows.
    QStringList tileTitles() const;
    QQuickItem* tileTitled(const QString& title) const;
    // Opens the tile's detail page.
    void openDetail(const QString& title);
    // On a detail page: the favourite toggle once it has settled.
    QQuickItem* favouriteToggle();
    // Back from a detail page (Escape) to home.
    void backHome();
    // The titles in the current tab under its rail's favourites entry.
    QStringList favouriteTitles();

    int journey = 0;
    LocalServices services;
    QTemporaryDir dataFolders;
    std::unique_ptr<TavelinProgram> program;
    QStringList firstScreens;
    // Error lines the program logged while the journey ran.
    std::shared_ptr<QStringList> programErrors = std::make_shared<QStringList>();
};

} // namespace tavelin::testing
