/*
 * Runs whole user sessions against the real program, from the login screen to films, live
 * channels, favourites, a restart and a TV. The program answers in its own time, so the tests
 * alternate between one action and a bounded wait for the screen state it leads to, and the next
 * action relies on that state. Titles that come from the sample data are compared with
 * SamplePanel, and messages with the program's own translations. ASSERT guards what later steps
 * need, such as a page or a card; EXPECT records a failure and lets the journey go on.
 */
#include "app/core/service_locator.h"
#include "app/kit/localization/translator.h"
#include "tests/journeys/journey_fixture.h"
#include "tests/support/fake_tv.h"
#include "tests/support/fake_xtream_panel.h"
#include "tests/support/full_screen.h"
#include "tests/support/picture_check.h"
#include "tests/support/quick_items.h"
#include "tests/support/run_task.h"
#include "tests/support/sample_panel.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_media.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

namespace tavelin::testing {
namespace {

// Has to be one of SamplePanel::liveChannelNames(): the TV journey derives the expected guide id
// from its position in that list.
const QString kSampleLiveChannel = QStringLiteral("Sample live channel");
// Has to match the name in the scripted film replies, because both the tile and the player's title
// are compared with it.
const QString kFilm = QStringLiteral("Banded test film");

// A text of the program in its language.
QString t(const char* key, const QVariantMap& arguments = {}) { return ServiceLocator::instance().get<Translator>()->t(QString::fromLatin1(key), arguments); }

// A new user: the sign-up (the stand-in of scripts/run confirms it at
// once), the sample playlist pasted as the first account, its channels on
// home.
TEST_F(JourneyScreenTest, AFirstStartSignsUpAddsTheSamplePlaylistAndShowsItsChannels)
{
    // Part of the name of every picture, so it is set before the first step().
    journey = 1;
    // gtest builds a new fixture for each test and with it new dataFolders, so the first start has
    // no account to open and begins at login.
    ASSERT_EQ(startProgram(), QStringLiteral("login"));
    ASSERT_NE(waitForPage(QStringLiteral("loginPage")), nullptr);
    step(QStringLiteral("login"));

    click(find(QStringLiteral("createAccountLink")));
    ASSERT_NE(waitForPage(QStringLiteral("signUpPage")), nullptr);
    type(find(QStringLiteral("emailField")), QStringLiteral("new.viewer@example.com"));
    type(find(QStringLiteral("passwordField")), QStringLiteral("first-password"));
    type(find(QStringLiteral("confirmPasswordField")), QStringLiteral("first-password"));
    step(QStringLiteral("signup"));
    press(Qt::Key_Return);

    ASSERT_NE(waitForPage(QStringLiteral("accountManagementPage")), nullptr);
    // Compares the whole list of routes: a single entry means the login and sign-up pages were
    // replaced, not just covered by the accounts page.
    EXPECT_EQ(routes(), QStringList{QStringLiteral("account-management")}) << "the sign-in pages are gone";
    EXPECT_NE(waitForItem(QStringLiteral("accountsEmpty")), nullptr);
    step(QStringLiteral("accounts-empty"));

    QQuickItem* card = addPlaylistAccount(QStringLiteral("Samples"), services.playlistUrl());
    ASSERT_NE(card, nullptr);
    // Saved on the service, which the old stand-in program refused.
    EXPECT_EQ(textOf(waitForItem(QStringLiteral("snackText"))), t("message_account_save_success_channels", {{QStringLiteral("count"), QStringLiteral("2")}}));
    step(QStringLiteral("account-saved"));

    openHomeWith(card);
    // The wait below compares complete lists, so a missing, extra or misplaced tile keeps it from
    // succeeding; the titles in its message are read again after the time-out.
    openTab(2);
    // Both entries of the playlist: live channels, and only those.
    ASSERT_TRUE(waitUntil([&] { return tileTitles() == SamplePanel::liveChannelNames(); }, kPatience)) << tileTitles().join(u',').toStdString();
    step(QStringLiteral("home-live-tv"));
}

// The sample panel that scripts/run prints beside the playlist, added with
// the address and account it prints: every tab of home has its content,
// posters and logos drawn, the series its two seasons, a channel its guide.
TEST_F(JourneyScreenTest, TheSamplePanelFillsEveryTabOfHome)
{
    journey = 5;
    ASSERT_EQ(startProgram(), QStringLiteral("login"));
    // A fatal failure inside a helper leaves only that helper. This macro ends the test as well,
    // so nothing below runs without home being open.
    ASSERT_NO_FATAL_FAILURE(openHomeOnTheSamplePanelAsTheDemoUser());

    // Returns nothing, as ASSERT requires of the function it stands in. A failed ASSERT leaves
    // only the lambda, so the calls for the other tabs still run.
    const auto expectTiles = [&](int tab, const QStringList& titles, const char* name) {
        openTab(tab);
        ASSERT_TRUE(waitUntil([&] { return tileTitles() == titles; }, kPatience)) << name << ": " << tileTitles().join(u',').toStdString();
        // The drawn posters or logos, not their fallbacks.
        ASSERT_TRUE(waitUntil([&] {
            // Collected afresh on every poll, since the grid may create or replace its tiles while
            // the content loads.
            QList<QQuickItem*> items;
            collectItems(find(QStringLiteral("contentGrid")), items);
            QList<QQuickItem*> artwork;
            for (QQuickItem* item : items) {
                // The class is matched by name because it belongs to Qt's private headers. The
                // scheme "image" marks a picture served by an image provider; images with other
                // sources are not counted.
                if (item->inherits("QQuickImageBase") && item->property("source").toUrl().scheme() == u"image") artwork.append(item);
            }
            // Status 1 is Image.Ready. The count is needed too, because all_of is true for an
            // empty list: with three titles, two loaded pictures are not enough, and neither are
            // three of which one is still loading.
            return artwork.size() >= titles.size()
                && std::all_of(artwork.begin(), artwork.end(), [](QQuickItem* image) { return image->property("status").toInt() == 1; });
        }, kPatience)) << name << ": the artwork did not load";
        step(QStringLiteral("tab-") + QString::fromLatin1(name));
    };
    expectTiles(0, SamplePanel::filmTitles(), "films");
    expectTiles(1, {SamplePanel::seriesTitle()}, "series");
    expectTiles(2, SamplePanel::liveChannelNames(), "live-tv");

    // The checks above end on the live TV tab, and openDetail needs the tile in the current tab,
    // so the series tab is picked again.
    openTab(1);
    openDetail(SamplePanel::seriesTitle());
    ASSERT_NE(waitForItem(QStringLiteral("seasonChip-2")), nullptr) << "the second season";
    step(QStringLiteral("series-detail"));
    backHome();
    openTab(2);
    openDetail(SamplePanel::liveChannelNames().first());
    ASSERT_NE(waitForItem(QStringLiteral("scheduleRow-0")), nullptr) << "the guide";
    step(QStringLiteral("channel-detail"));
}

// The demo account of the README adds a provider's panel and plays a film
// from it: the picture stands as its source has it and moves, also in full
// screen, and Escape leads back.
TEST_F(JourneyScreenTest, TheDemoAccountAddsAPanelAndPlaysAFilmUprightAndMoving)
{
    journey = 2;
    const QString clip = TestMedia::bandedMp4(30);
    // The yardstick for the window pictures below: its size gives the shape of the expected
    // picture, its pixels the content.
    const QImage source = TestMedia::decodedFrame(clip, 1);
    // Declared before the panel built on it, so it is destroyed after it. Both must last through
    // the steps, as the program fetches the lists and then the film from them.
    ScriptedHttpServer panelServer;
    ASSERT_TRUE(panelServer.listen());
    FakeXtreamPanel panel(panelServer);
    panel.addAccount({QStringLiteral("viewer"), QStringLiteral("secret")});
    // Live TV and series answer with empty lists, which leaves the film as the panel's only
    // content.
    panel.setReply(QStringLiteral("get_live_categories"), ScriptedResponse::json("[]"));
    panel.setReply(QStringLiteral("get_live_streams"), ScriptedResponse::json("[]"));
    panel.setReply(QStringLiteral("get_series_categories"), ScriptedResponse::json("[]"));
    panel.setReply(QStringLiteral("get_series"), ScriptedResponse::json("[]"));
    panel.setReply(QStringLiteral("get_vod_categories"), ScriptedResponse::json(R"([{"category_id":"7","category_name":"Test films"}])"));
    // category_id 7 ties the film to the category above; stream_id and container_extension become
    // the file name in the film's address.
    panel.setReply(QStringLiteral("get_vod_streams"),
        ScriptedResponse::json(R"([{"num":1,"stream_id":501,"name":"Banded test film","category_id":"7","container_extension":"mp4","added":"1700000000"}])"));
    panel.setReply(QStringLiteral("get_vod_info"), ScriptedResponse::json(R"({"info":{"name":"Banded test film","plot":"Bands at the top and the bottom."},
        "movie_data":{"stream_id":501,"name":"Banded test film","container_extension":"mp4"}})"));
    // The address is made of the account and the film's entry: user viewer, password secret,
    // stream 501 and extension mp4 give /movie/viewer/secret/501.mp4. A change to one of these
    // must be made here too.
    panelServer.on("/movie/viewer/secret/501.mp4", ScriptedResponse::text(TestMedia::read(clip), 200, "video/mp4"));

    ASSERT_EQ(startProgram(), QStringLiteral("login"));
    signIn(LocalServices::kDemoEmail, LocalServices::kDemoPassword);
    ASSERT_NE(waitForPage(QStringLiteral("accountManagementPage")), nullptr);
    QQuickItem* card = addPanelAccount(QStringLiteral("Test panel"), panel.url(), QStringLiteral("viewer"), QStringLiteral("secret"));
    ASSERT_NE(card, nullptr);
    step(QStringLiteral("panel-saved"));

    openHomeWith(card);
    openTab(0);
    ASSERT_TRUE(waitUntil([&] { return tileTitles() == QStringList{kFilm}; }, kPatience)) << tileTitles().join(u',').toStdString();
    step(QStringLiteral("home-films"));
    openDetail(kFilm);
    // This text is only in the get_vod_info reply, so its appearance shows that the page has
    // received the film's details and not just the list entry.
    ASSERT_TRUE(waitUntil([&] { return textOf(find(QStringLiteral("detailDescription"))) == QStringLiteral("Bands at the top and the bottom."); }, kPatience));
    step(QStringLiteral("film-detail"));

    click(find(QStringLiteral("playButton")));
    QQuickItem* playerPage = waitForPage(QStringLiteral("playerPage"));
    ASSERT_NE(playerPage, nullptr);
    // The player's state is read through property names. A missing property gives a null pointer
    // here, which the next check catches before it is used.
    QObject* player = playerPage->property("screen").value<QObject*>();
    ASSERT_NE(player, nullptr);
    // Offscreen there is no OpenGL, and the player's video output cannot start.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "playing needs OpenGL: the rest of this journey runs under Xvfb";
    // A shown position of at least one second proves that playback advances, beyond the playing
    // flag being set.
    ASSERT_TRUE(waitUntil([&] { return player->property("playing").toBool() && player->property("shownSeconds").toInt() >= 1; }, kPatience))
        << "error: " << player->property("errorMessage").toString().toStdString();
    EXPECT_EQ(player->property("currentTitle").toString(), kFilm);

    // What the user sees once the controls have gone: the source's picture,
    // the way up it has it, and moving.
    QQuickItem* video = find(QStringLiteral("videoView"));
    ASSERT_NE(video, nullptr);
    // Run once in the window and once in full screen; the trace adds the state's name to each
    // failure, as both report the same lines.
    const auto expectTheSourcesPicture = [&](const QString& state) {
        SCOPED_TRACE(state.toStdString());
        // The controls lie over the video and would count as differences, so the picture is taken
        // only after they have gone.
        ASSERT_TRUE(waitUntil([&] { return !player->property("controlsVisible").toBool(); }, kPatience)) << "the controls stay";
        // Counts from the moment the controls are gone: if 40 frames were drawn by then, the wait
        // ends at 46, so the picture taken next is a recent one.
        const int drawn = video->property("framesRendered").toInt();
        ASSERT_TRUE(waitUntil([&] { return video->property("framesRendered").toInt() > drawn + 5; }, kPatience)) << "no frames are drawn";
        const QImage first = window()->grabWindow();
        // Measured on the grabbed image, not the window, because grabWindow returns device pixels,
        // which differ from the window's size on a scaled screen.
        const QRect picture = containedRect(source.size(), first.rect());
        // Only the still parts are compared: the source is a single frame, and the moving part has
        // changed by the time the window is grabbed.
        const QStringList differences = pictureDifferences(first, picture, source, TestMedia::bandedMp4StillParts());
        EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
        // More than ten further frames separate the two pictures, so the moving part has had time
        // to change.
        const int later = video->property("framesRendered").toInt();
        ASSERT_TRUE(waitUntil([&] { return video->property("framesRendered").toInt() > later + 10; }, kPatience));
        const QImage second = window()->grabWindow();
        const QRectF moving = TestMedia::bandedMp4MovingPart();
        // The moving part is given in fractions of the picture. With y 0.4 and height 0.2, a
        // picture 720 high starting at 50 gives a strip from 338 (50 + 288) that is 144 high, over
        // the full width.
        const QRect strip(picture.x(), picture.y() + qRound(moving.y() * picture.height()), picture.width(), qRound(moving.height() * picture.height()));
        // Needs more than 100 changed pixels within the strip, so a few stray ones do not pass for
        // movement.
        EXPECT_GT(differingPixels(first, second, strip), 100) << "the picture stands still";
        step(state);
    };
    expectTheSourcesPicture(QStringLiteral("player-window"));

    // Created before F is pressed and kept to the end of the test, so it covers the way into full
    // screen and the way back.
    const FullScreenStandIn windowManager(*window());
    press(Qt::Key_F);
    const QSize screen = window()->screen()->size();
    // The flag alone is not enough: the window and the video item must also have the screen's
    // size, or the picture would be taken halfway through the change.
    ASSERT_TRUE(waitUntil([&] { return player->property("fullscreen").toBool() && window()->size() == screen && video->size() == QSizeF(screen); }, kPatience))
        << window()->width() << " x " << window()->height();
    expectTheSourcesPicture(QStringLiteral("player-full-screen"));

    // Escape leaves full screen first, then the player.
    press(Qt::Key_Escape);
    // The second Escape waits until the flag is off and the window has its old size again, so that
    // it reaches the player and not a full screen still closing.
    ASSERT_TRUE(waitUntil([&] { return !player->property("fullscreen").toBool() && window()->size() == QSize(1280, 820); }, kPatience));
    press(Qt::Key_Escape);
    ASSERT_NE(waitForPage(QStringLiteral("contentDetailPage")), nullptr);
    // The player's route is gone, and the detail page is the one from before, not a second one on
    // top.
    EXPECT_EQ(routes(), (QStringList{QStringLiteral("home"), QStringLiteral("content-detail")}));
    // The desktop never minimises: the player leaves nothing floating over the pages.
    ASSERT_NE(findInWindow(QStringLiteral("miniPlayerHost")), nullptr);
    // Means something only because the host was found just before: the place for a mini player
    // exists and is empty.
    EXPECT_EQ(findInWindow(QStringLiteral("miniPlayerSurface")), nullptr);
    step(QStringLiteral("back-on-detail"));
}

// A guest adds the sample playlist and favourites its live channel; at the
// sign-in the guest data goes into the demo account, favourite included.
TEST_F(JourneyScreenTest, AGuestsFavouriteMovesIntoTheAccountAtSignIn)
{
    journey = 3;
    ASSERT_EQ(startProgram(), QStringLiteral("login"));
    ASSERT_NE(waitForPage(QStringLiteral("loginPage")), nullptr);
    click(find(QStringLiteral("guestButton")));
    QQuickItem* card = addPlaylistAccount(QStringLiteral("Guest samples"), services.playlistUrl());
    ASSERT_NE(card, nullptr);
    step(QStringLiteral("guest-account"));
    openHomeWith(card);
    openTab(2);
    openDetail(kSampleLiveChannel);
    QQuickItem* favourite = favouriteToggle();
    ASSERT_NE(favourite, nullptr);
    // The click flips the toggle, so it has to start off for the click to add the favourite.
    EXPECT_FALSE(favourite->property("toggled").toBool());
    click(favourite);
    ASSERT_TRUE(waitUntil([&] { return favourite->property("toggled").toBool(); }, kPatience));
    step(QStringLiteral("guest-favourite"));
    backHome();
    EXPECT_EQ(favouriteTitles(), QStringList{kSampleLiveChannel});

    // A guest signs in from the account section of the settings.
    click(findInWindow(QStringLiteral("settingsButton")));
    click(waitForItem(QStringLiteral("signInButton")));
    ASSERT_NE(waitForPage(QStringLiteral("loginPage")), nullptr);
    // Login is the only route left, so the guest's pages do not remain beneath it.
    EXPECT_EQ(routes(), QStringList{QStringLiteral("login")});
    signIn(LocalServices::kDemoEmail, LocalServices::kDemoPassword);
    QQuickItem* question = waitForItem(QStringLiteral("guestMigrationDialog"));
    ASSERT_NE(question, nullptr);
    step(QStringLiteral("migration-question"));
    // Buttons are looked up inside their own dialog, so the click cannot land on one elsewhere in
    // the window.
    click(findItem(question, QStringLiteral("dialogButton-guest_migration_move")));
    QQuickItem* result = waitForItem(QStringLiteral("guestMigrationResultDialog"));
    ASSERT_NE(result, nullptr);
    // The title tells a completed move from another outcome; on a failure the dialog's text is
    // printed to say more.
    EXPECT_EQ(textOf(findItem(result, QStringLiteral("dialogTitle"))), t("guest_migration_complete"))
        << textOf(findItem(result, QStringLiteral("dialogText"))).toStdString();
    step(QStringLiteral("migration-result"));
    click(findItem(result, QStringLiteral("dialogButton-button_ok")));

    ASSERT_NE(waitForPage(QStringLiteral("accountManagementPage")), nullptr);
    EXPECT_EQ(routes(), QStringList{QStringLiteral("account-management")});
    // The lookup finds the name label inside accountCards, and waiting on it gives the list time
    // to load after the sign-in.
    QQuickItem* moved = waitForItem(QStringLiteral("the moved account"), [this] { return findItem(find(QStringLiteral("accountCards")), QStringLiteral("cardName")); });
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(textOf(moved), QStringLiteral("Guest samples"));
    step(QStringLiteral("signed-in-accounts"));
    // moved is the name label inside the card, not the card itself; the click on it lands within
    // the card.
    openHomeWith(moved);
    openTab(2);
    EXPECT_EQ(favouriteTitles(), QStringList{kSampleLiveChannel}) << "the favourite came along";
    step(QStringLiteral("signed-in-favourites"));
}

// A second start on the same data: still signed in, home straight away
// with the channels from the cache (the playlist's server is gone by then),
// the favourite kept.
TEST_F(JourneyScreenTest, ARestartOpensHomeFromTheCacheStillSignedInWithTheFavourites)
{
    journey = 4;
    ASSERT_EQ(startProgram(), QStringLiteral("login"));
    signIn(LocalServices::kDemoEmail, LocalServices::kDemoPassword);
    QQuickItem* card = addPlaylistAccount(QStringLiteral("Samples"), services.playlistUrl());
    ASSERT_NE(card, nullptr);
    openHomeWith(card);
    openTab(2);
    openDetail(kSampleLiveChannel);
    QQuickItem* favourite = favouriteToggle();
    ASSERT_NE(favourite, nullptr);
    click(favourite);
    ASSERT_TRUE(waitUntil([&] { return favourite->property("toggled").toBool(); }, kPatience));
    backHome();
    step(QStringLiteral("before-restart"));
    // The items of this run go with its window: card and favourite must not be used after this
    // line.
    stopProgram();

    // Stopped between the two runs: the first needs the server to load the playlist, and the
    // second must not be able to load it again.
    services.stopSamples();
    ASSERT_EQ(startProgram(), QStringLiteral("home")) << "signed in, with an account in use";
    ASSERT_NE(waitForPage(QStringLiteral("homePage")), nullptr);
    ASSERT_NE(waitForItem(QStringLiteral("contentTabPage")), nullptr);
    openTab(2);
    ASSERT_TRUE(waitUntil([&] { return tileTitles().contains(kSampleLiveChannel); }, kPatience)) << tileTitles().join(u',').toStdString();
    step(QStringLiteral("after-restart"));
    EXPECT_EQ(favouriteTitles(), QStringList{kSampleLiveChannel});
    step(QStringLiteral("after-restart-favourites"));
}

// The living-room TV of the same user is on: the channel's detail page
// offers it, and a press sends the channel of the account in use there.
TEST_F(JourneyScreenTest, ASignedInUserSendsAChannelToTheTvOfTheSameAccount)
{
    journey = 5;
    ASSERT_EQ(startProgram(), QStringLiteral("login"));
    signIn(LocalServices::kDemoEmail, LocalServices::kDemoPassword);
    QQuickItem* card = addPlaylistAccount(QStringLiteral("Samples"), services.playlistUrl());
    ASSERT_NE(card, nullptr);
    // Uses the same service and key as the program, since the two meet only through the service.
    FakeTv tv(BackendConfig{services.serviceUrl(), LocalServices::kPublicKey}, QStringLiteral("tv-living-room"));
    // The TV is signed in before the detail page opens, so it is already there when the page looks
    // for one.
    runTask(tv.signIn(LocalServices::kDemoEmail, LocalServices::kDemoPassword));
    openHomeWith(card);
    openTab(2);
    openDetail(kSampleLiveChannel);
    // This lookup keeps the search to the page on top.
    QQuickItem* button = waitForItem(QStringLiteral("playOnTvButton"), [this] { return find(QStringLiteral("playOnTvButton")); });
    ASSERT_NE(button, nullptr);
    step(QStringLiteral("detail-play-on-tv"));

    click(button);
    // Waiting for the one claimed entry also makes first() below valid, as it needs a list that is
    // not empty.
    ASSERT_TRUE(waitUntil([&] { return tv.claimed().size() == 1; }, kPatience));
    const RemotePlayPayload sent = tv.claimed().first().payload;
    EXPECT_EQ(sent.type, RemotePlayContentType::live);
    EXPECT_EQ(sent.title, kSampleLiveChannel);
    // Guide ids count from 1 while indexOf counts from 0: the first channel is sample.1, the
    // second sample.2. A name that is not in the list gives -1 and so sample.0.
    const qsizetype channelNumber = SamplePanel::liveChannelNames().indexOf(kSampleLiveChannel) + 1;
    EXPECT_EQ(sent.channelKey, QStringLiteral("sample.%1").arg(channelNumber)) << "a playlist's channel goes with its guide id";
    // The window has more than one snack host: read the bar on screen.
    const auto shownSnack = [&] {
        QList<QQuickItem*> items;
        // Within this namespace, testing means tavelin::testing and not gtest's namespace.
        testing::collectItems(window()->contentItem(), items);
        for (QQuickItem* bar : items) {
            if (bar->objectName() == QStringLiteral("snackBar") && bar->isVisible()) return textOf(findItem(bar, QStringLiteral("snackText")));
        }
        // No bar is visible yet: the empty text does not match the message, so the wait goes on.
        return QString();
    };
    ASSERT_TRUE(waitUntil([&] { return shownSnack() == t("remote_play_started"); }, kPatience)) << shownSnack().toStdString();
    step(QStringLiteral("detail-started-on-tv"));
}

} // namespace
} // namespace tavelin::testing
