/*
 * Checks what the blocking screen says and when the app moves to it or away from it. The content
 * tests pass a gate state, a text lookup and a locale straight to appGateContent. The follower
 * tests emit states on a gate model: blocking replaces the stack at once, while its end first asks
 * the route resolver, whose session answers and accounts the test controls. That second path can
 * be suspended, so its outcome has to be awaited and may be overtaken by a new block.
 */
#include "app/core/detached_task.h"
#include "app/root/gate/app_gate_content.h"
#include "app/root/gate/follow_gate.h"
#include "app/root/initial_route.h"
#include "tests/kit/shell_fixture.h"
#include "tests/root/fake_session_status.h"
#include "tests/support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::waitUntil;

// Keys come out as "key" or "key(name=value)", so a test sees which text was asked for.
QString keyText(const QString& key, const QVariantMap& args)
{
    // QVariantMap iterates in key order, so the text for several arguments is the same whatever
    // order they were inserted in.
    QStringList parts;
    for (auto it = args.cbegin(); it != args.cend(); ++it) parts.append(it.key() + u'=' + it.value().toString());
    return parts.isEmpty() ? key : key + u'(' + parts.join(u',') + u')';
}

LocalizedText text(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    LocalizedText out;
    // Values go through fromUtf8 because the samples contain Turkish letters that a Latin-1
    // conversion would garble; the language codes are plain ASCII.
    for (const auto& [code, value] : entries) out.set(QString::fromLatin1(code), QString::fromUtf8(value));
    return out;
}

// The status alone makes the update required; either optional may be empty, which stands for a
// service that named no version or no store.
AppGateState required(std::optional<QString> version, std::optional<QString> store)
{
    AppGateState state;
    state.envelope.update.status = AppUpdateStatus::required;
    state.envelope.update.latestVersion = std::move(version);
    state.envelope.update.storeUrl = std::move(store);
    return state;
}

TEST(AppGateContentTest, ARequiredUpdateNamesItsVersionAndItsStore)
{
    AppGateState state = required(QStringLiteral("3.0.0"), QStringLiteral("https://tavelin.tv/get"));
    state.envelope.update.releaseNotes = text({{"en", "New player"}, {"de", "Neuer Player"}});
    // The locale de_DE has to find the entry stored under de, so the region must not get in the
    // way.
    const AppGateContent content = appGateContent(state, keyText, QStringLiteral("de_DE"));
    EXPECT_EQ(content, (AppGateContent{QStringLiteral("system_update"), QStringLiteral("app_gate_update_title"),
                           QStringLiteral("app_gate_update_body_version(version=3.0.0)"), QStringLiteral("Neuer Player"),
                           QStringLiteral("https://tavelin.tv/get")}));

    const AppGateContent bare = appGateContent(required(std::nullopt, std::nullopt), keyText, QStringLiteral("en_US"));
    EXPECT_EQ(bare.body, QStringLiteral("app_gate_update_body"));
    EXPECT_FALSE(bare.storeUrl) << "no store address: only retry";
    EXPECT_FALSE(bare.note) << "no release notes: no note";
}

TEST(AppGateContentTest, MaintenanceWinsAndFallsBackToTheDefaultTexts)
{
    // Starts from a required update that has both version and store, so the absent store address
    // in the result shows that maintenance takes precedence, not that there was nothing to offer.
    AppGateState state = required(QStringLiteral("3.0.0"), QStringLiteral("https://tavelin.tv/get"));
    state.envelope.maintenance = MaintenanceNotice();
    AppGateContent content = appGateContent(state, keyText, QStringLiteral("en_US"));
    EXPECT_EQ(content, (AppGateContent{QStringLiteral("build"), QStringLiteral("app_gate_maintenance_title"),
                           QStringLiteral("app_gate_maintenance_body"), std::nullopt, std::nullopt}))
        << "maintenance content, no store button";

    // The two texts cover different steps of the fallback: for fr_FR the title goes to its English
    // entry, while the body has only Turkish and ends up there.
    state.envelope.maintenance->title = text({{"en", "Moving house"}, {"tr", "Taşınıyoruz"}});
    state.envelope.maintenance->body = text({{"tr", "Az kaldı"}});
    const Instant endsAt = Instant::fromUtcFields(2026, 3, 1, 11, 45).value().toLocal();
    state.envelope.maintenance->endsAt = endsAt;
    content = appGateContent(state, keyText, QStringLiteral("fr_FR"));
    EXPECT_EQ(content.title, QStringLiteral("Moving house")) << "no French: English";
    EXPECT_EQ(content.body, QStringLiteral("Az kaldı")) << "no French, no English: the first text";
    // The expected hour depends on the machine's time zone, so it is computed instead of written
    // out: 11:45 UTC reads 12:45 at UTC+1.
    const QString localTime = endsAt.toQDateTime().toLocalTime().toString(QStringLiteral("HH:mm"));
    EXPECT_EQ(content.note, QStringLiteral("app_gate_maintenance_until(time=") + localTime + u')') << "the local hour and minute";
    EXPECT_EQ(appGateContent(state, keyText, QStringLiteral("tr_TR")).title, QStringLiteral("Taşınıyoruz"));
}

// The gate follower over a navigation stack on manual time.
class FollowGateTest : public ::testing::Test {
protected:
    FollowGateTest()
    {
        resolver = std::make_shared<InitialRouteResolver>(gate, session, testing::accountsWith(accounts));
        follower = std::make_unique<GateFollower>(gate, *shell.navigation, resolver);
    }

    // Copies the current state and changes only the maintenance notice, so a test toggles blocking
    // without touching anything else in the envelope.
    void block(bool on)
    {
        AppGateState state = gate->state();
        state.envelope.maintenance = on ? std::optional<MaintenanceNotice>(MaintenanceNotice()) : std::nullopt;
        gate->emitState(state);
    }
    void go(const char* route) { shell.navigation->pushRoute(QString::fromLatin1(route)); }
    QStringList stack() const { return shell.navigation->routeNames(); }

    testing::ShellFixture shell;
    // No services are passed in: here the model only holds the state and announces what emitState
    // gives it.
    std::shared_ptr<AppGateModel> gate = std::make_shared<AppGateModel>(nullptr, nullptr, nullptr, nullptr);
    std::shared_ptr<testing::FakeSessionStatus> session = std::make_shared<testing::FakeSessionStatus>();
    // Shared with the loader inside the resolver, so assigning through the pointer changes what
    // the next route decision sees.
    std::shared_ptr<Result<std::vector<ProviderAccount>>> accounts =
        std::make_shared<Result<std::vector<ProviderAccount>>>(Result<std::vector<ProviderAccount>>::success({}));
    std::shared_ptr<InitialRouteResolver> resolver;
    // Declared last and therefore destroyed first, while the gate, the resolver and the navigation
    // it was given a reference to still exist.
    std::unique_ptr<GateFollower> follower;
};

TEST_F(FollowGateTest, BlockingTakesEveryPageAwayEvenWhileNavigationIsLocked)
{
    go("home");
    go("search");
    go("player");
    // Leaves home and search on the stack and starts the short lock that follows a pop; blocking
    // has to get through that lock.
    shell.navigation->popRouteIfPossible();
    ASSERT_FALSE(shell.navigation->isNavigationEnabled()) << "just after a pop, navigation is held back";
    block(true);
    EXPECT_EQ(stack(), QStringList{QStringLiteral("app-gate")});

    // A new configuration that still blocks moves nobody.
    AppGateState state = gate->state();
    state.envelope.announcement = Announcement();
    state.envelope.announcement->id = QStringLiteral("news");
    gate->emitState(state);
    EXPECT_EQ(stack(), QStringList{QStringLiteral("app-gate")});
}

TEST_F(FollowGateTest, LeavingTheGateGoesWhereStartUpWouldGoNow)
{
    const struct {
        bool signedIn;
        bool guest;
        bool used;
        // Signed out and no guest leads to login even with a used account; a session whose account
        // was never used leads to account-management; a guest with a used account leads home.
        const char* route;
    } cases[] = {{false, false, true, "login"}, {true, false, false, "account-management"}, {false, true, true, "home"}};
    for (const auto& c : cases) {
        // Puts the gate back after the previous round. Blocking must be switched on again as well,
        // since the follower acts on the change from blocked to open.
        shell.navigation->goAsRootRoute(QStringLiteral("app-gate"));
        block(true);
        session->signedIn = Result<bool>::success(c.signedIn);
        session->guest = Result<bool>::success(c.guest);
        *accounts = Result<std::vector<ProviderAccount>>::success({testing::accountUsed(c.used)});
        // The answers are set before this call because the resolver may ask for them as soon as
        // blocking ends.
        block(false);
        ASSERT_TRUE(waitUntil([&] { return stack() != QStringList{QStringLiteral("app-gate")}; })) << c.route;
        EXPECT_EQ(stack(), QStringList{QString::fromLatin1(c.route)});
    }
}

TEST_F(FollowGateTest, NothingMovesOffTheGateOrWithoutANavigator)
{
    block(true);
    EXPECT_TRUE(stack().isEmpty()) << "no navigator yet: the start-up decision covers the first screen";
    block(false);
    EXPECT_EQ(session->asked, 0);

    go("home");
    block(true);
    ASSERT_EQ(stack(), QStringList{QStringLiteral("app-gate")});
    // Blocking ends, but starts again while the session is read: the gate stays.
    session->hold = std::make_shared<Completion>();
    // The route lookup now hangs on the hold. With both answers false it would lead to login, so
    // that route on the stack would mean the outdated lookup was still followed.
    block(false);
    block(true);
    session->hold->complete();
    // An absence cannot be awaited, so the resumed lookup gets 20 ms in which a wrong move would
    // show.
    QTest::qWait(20);
    EXPECT_EQ(stack(), QStringList{QStringLiteral("app-gate")});

    // Blocking ends while the user is somewhere else (a page pushed over the gate).
    go("home");
    // Without a hold, a question asked by mistake would run through at once. The count is compared
    // with its value before the call, since the earlier steps already asked.
    session->hold.reset();
    const int asked = session->asked;
    block(false);
    EXPECT_EQ(stack(), (QStringList{QStringLiteral("app-gate"), QStringLiteral("home")}));
    EXPECT_EQ(session->asked, asked);
}

} // namespace
} // namespace tavelin
