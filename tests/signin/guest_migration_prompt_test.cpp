/*
 * Runs the guest migration prompt as a detached coroutine over a real DialogService and plays the
 * user by closing or dismissing the dialogs it asks for. The fixture supplies the page check, the
 * snack bar and the two data operations, so a test can close the page, hold a move open or make it
 * fail at a chosen moment. DialogLog keeps what was shown and whether the prompt flag was up at
 * that time. A test calls start(), answers the question, completes `release` if a move is to end,
 * and waits for `finished`.
 */
#include "app/signin/guest_migration_prompt.h"

#include "app/core/completion.h"
#include "app/core/detached_task.h"
#include "app/kit/pages/dialog_service.h"
#include "app/users/guest/guest_migration_prompt_flag.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavelin {
namespace {

using testing::waitUntil;

// Stands in for the window's dialog host: writes down every dialog asked
// for, with what was going on when it came up.
struct DialogLog {
    struct Shown {
        int id = 0;
        QString name;
        QVariantMap properties;
        // Read while the request is being emitted, so it tells whether the flag was raised before
        // the dialog and not merely at some time during the prompt.
        bool flagOnWhenShown = false;
    };

    explicit DialogLog(DialogService& dialogs)
    {
        // The connection has no receiver object, so the lambda runs directly inside the emit. It
        // holds `this`, so the log must stay at its address for as long as the service can ask for
        // dialogs.
        QObject::connect(&dialogs, &DialogService::dialogRequested, [this](int id, const QUrl& component, const QVariantMap& properties) {
            // The progress dialog is known by its component; the others go by the objectName among
            // their properties, which gives an empty name if there is none.
            const QString name = component == guestMigrationProgressComponent() ? QStringLiteral("progress")
                                                                                : properties.value(QStringLiteral("objectName")).toString();
            shown.append({id, name, properties, guestMigrationPromptActive().value()});
        });
    }
    // Searches from the newest entry back, so a repeated name gives the latest dialog. The pointer
    // goes into `shown` and is good only until the list is next appended to or cleared.
    const Shown* last(const QString& name) const
    {
        for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
            if (it->name == name) return &*it;
        }
        return nullptr;
    }
    QStringList names() const
    {
        QStringList list;
        for (const Shown& dialog : shown) list.append(dialog.name);
        return list;
    }

    QList<Shown> shown;
};

// The second number is three times the first, so moved(2) holds 2 and 6. A dialog that counted the
// wrong one would read "6" where the test expects "2".
GuestMigrationResult moved(int accounts, QStringList failed = {})
{
    return GuestMigrationResult{accounts, accounts * 3, std::move(failed)};
}

// The prompt over a page the test can close, with operations that finish
// when the test lets them.
class GuestMigrationPromptTest : public ::testing::Test {
protected:
    // The flag lives outside the fixture; a test that stops halfway through a prompt would
    // otherwise leave it raised for the next one.
    void TearDown() override { guestMigrationPromptActive().set(false); }

    GuestMigrationPromptPage page()
    {
        // The lambda reads `pageOpen` at each call, so changing the member closes or reopens the
        // page for a prompt that is already running.
        return GuestMigrationPromptPage{[this] { return pageOpen; }, dialogs, [this](const QString& key) { snacks.append(key); }};
    }
    GuestDataOperations operations()
    {
        return GuestDataOperations{[this] { return migrate(); }, [this] { return discardData(); }};
    }
    QCoro::Task<Result<GuestMigrationResult>> migrate()
    {
        // Counted before the wait, so a count of zero means that the move was never begun, not
        // just that it did not finish.
        ++migrations;
        auto waiter = Completion::waitFor(release);
        co_await waiter;
        // Both the error and the result are picked after the release, when the progress dialog is
        // already up.
        if (migrationThrows) throw std::runtime_error("keychain gone");
        co_return migration;
    }
    QCoro::Task<VoidResult> discardData()
    {
        ++discards;
        co_return discard;
    }
    // Starts the prompt; `finished` turns true when it is over.
    void start() { startDetached(run()); }
    QCoro::Task<> run()
    {
        // A detached task has nobody to hand an exception to, so it is caught here and its text
        // kept. `finished` is set on both paths; without that a throwing prompt would leave the
        // test waiting.
        try {
            auto prompt = showGuestMigrationPrompt(page(), operations());
            co_await std::move(prompt);
        } catch (const std::exception& error) {
            thrown = QString::fromUtf8(error.what());
        }
        finished = true;
    }
    void answer(const QString& value)
    {
        // A failed assertion ends only this helper, not the test that called it. The wait lets the
        // question come up before its id is used.
        ASSERT_TRUE(waitUntil([&] { return log.last(QStringLiteral("guestMigrationDialog")) != nullptr; }));
        dialogs->close(log.last(QStringLiteral("guestMigrationDialog"))->id, value);
    }

    std::shared_ptr<DialogService> dialogs = std::make_shared<DialogService>(nullptr);
    // Has to be declared after `dialogs`: members are set up in this order, and the log connects
    // to the service at once.
    DialogLog log{*dialogs};
    // Holds every move in migrate() until a test completes it. A test that runs several moves puts
    // a new one in place before each start().
    std::shared_ptr<Completion> release = std::make_shared<Completion>();
    Result<GuestMigrationResult> migration = Result<GuestMigrationResult>::success(moved(1));
    VoidResult discard = VoidResult::success();
    bool migrationThrows = false;
    bool pageOpen = true;
    bool finished = false;
    int migrations = 0;
    int discards = 0;
    QStringList snacks;
    QString thrown;
};

TEST_F(GuestMigrationPromptTest, TheQuestionCanOnlyBeAnsweredByItsButtons)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return !log.shown.isEmpty(); }));
    // A reference into the log, which holds because no further dialog is asked for before its last
    // use.
    const DialogLog::Shown& question = log.shown.first();
    EXPECT_EQ(question.name, QStringLiteral("guestMigrationDialog"));
    EXPECT_TRUE(question.flagOnWhenShown);
    EXPECT_EQ(question.properties.value(QStringLiteral("titleKey")).toString(), QStringLiteral("guest_migration_title"));
    QStringList buttons;
    for (const QVariant& button : question.properties.value(QStringLiteral("buttons")).toList()) {
        const QVariantMap map = button.toMap();
        buttons.append(map.value(QStringLiteral("labelKey")).toString() + u'/' + map.value(QStringLiteral("style")).toString());
    }
    // Compares order, label and style together, one "label/style" text for each button.
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("guest_migration_keep_local/text"), QStringLiteral("guest_migration_discard/danger"),
                           QStringLiteral("guest_migration_move/filled")}));

    dialogs->dismiss(question.id);
    EXPECT_TRUE(dialogs->isOpen(question.id)) << "a click beside it or Escape leaves it open";
    answer(QStringLiteral("keep"));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(migrations + discards, 0) << "keeping touches nothing";
    EXPECT_FALSE(guestMigrationPromptActive().value());
    EXPECT_EQ(log.names(), QStringList{QStringLiteral("guestMigrationDialog")});
}

TEST_F(GuestMigrationPromptTest, AMoveShowsProgressThenTheResult)
{
    const struct {
        const char* name;
        Result<GuestMigrationResult> result;
        QString title;
        QString count; // empty: the text has no count
    } cases[] = {
        {"every account moved", Result<GuestMigrationResult>::success(moved(2)), "guest_migration_complete", "2"},
        {"one account failed", Result<GuestMigrationResult>::success(moved(1, {QStringLiteral("guest_2")})), "guest_migration_partial", ""},
        {"nothing could be loaded", Result<GuestMigrationResult>::failure(QStringLiteral("Failed to load accounts")), "guest_migration_partial", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the waits below would be met at once by the dialogs of the row before.
        log.shown.clear();
        release = std::make_shared<Completion>();
        finished = false;
        migration = c.result;
        start();
        answer(QStringLiteral("move"));
        ASSERT_TRUE(waitUntil([&] { return log.last(QStringLiteral("progress")) != nullptr; }));
        const int progress = log.last(QStringLiteral("progress"))->id;
        dialogs->dismiss(progress);
        EXPECT_TRUE(dialogs->isOpen(progress)) << "the progress dialog stays while the move runs";
        EXPECT_TRUE(guestMigrationPromptActive().value());

        release->complete();
        ASSERT_TRUE(waitUntil([&] { return log.last(QStringLiteral("guestMigrationResultDialog")) != nullptr; }));
        EXPECT_FALSE(dialogs->isOpen(progress));
        const DialogLog::Shown* result = log.last(QStringLiteral("guestMigrationResultDialog"));
        EXPECT_EQ(result->properties.value(QStringLiteral("titleKey")).toString(), c.title);
        // The text key is built from the title key: guest_migration_complete goes with
        // guest_migration_complete_description.
        EXPECT_EQ(result->properties.value(QStringLiteral("messageKey")).toString(), c.title + QStringLiteral("_description"));
        // A missing count reads as an empty text here, which is what the rows without a count
        // expect. A failure as a whole gets the same partial title as a single account that
        // failed.
        EXPECT_EQ(result->properties.value(QStringLiteral("messageArgs")).toMap().value(QStringLiteral("count")).toString(), c.count);
        EXPECT_TRUE(result->flagOnWhenShown) << "the post-start dialogs still wait while the result is shown";
        EXPECT_FALSE(finished) << "the prompt ends when the result dialog is closed";

        // The result dialog, unlike the others, goes with a click beside it.
        dialogs->dismiss(result->id);
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        EXPECT_FALSE(guestMigrationPromptActive().value());
        EXPECT_EQ(dialogs->openCount(), 0);
    }
}

TEST_F(GuestMigrationPromptTest, ADiscardThatFailsSaysSoAndASuccessSaysNothing)
{
    start();
    answer(QStringLiteral("discard"));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(discards, 1);
    EXPECT_TRUE(snacks.isEmpty());

    finished = false;
    discard = VoidResult::failure(QStringLiteral("Failed to discard guest data"));
    start();
    answer(QStringLiteral("discard"));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // The list was not emptied between the two rounds, so one entry in all also proves that the
    // successful discard added none.
    EXPECT_EQ(snacks, QStringList{QStringLiteral("guest_migration_discard_failed")});
    // One question for each round and nothing else: a discard has neither a progress nor a result
    // dialog.
    EXPECT_EQ(log.names(), (QStringList{QStringLiteral("guestMigrationDialog"), QStringLiteral("guestMigrationDialog")}));
}

// The progress dialog cannot be dismissed: a page that goes away during the
// move must not leave it over the window.
TEST_F(GuestMigrationPromptTest, ThePageGoingAwayDuringAMoveStillClosesTheProgressDialog)
{
    start();
    answer(QStringLiteral("move"));
    ASSERT_TRUE(waitUntil([&] { return log.last(QStringLiteral("progress")) != nullptr; }));
    const int progress = log.last(QStringLiteral("progress"))->id;
    // Closed only once the progress dialog is up, so that the prompt finds the page gone when it
    // comes back from the move.
    pageOpen = false;
    release->complete();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(dialogs->isOpen(progress));
    EXPECT_EQ(dialogs->openCount(), 0);
    EXPECT_EQ(log.last(QStringLiteral("guestMigrationResultDialog")), nullptr) << "nothing is shown for a page that has gone";
    EXPECT_FALSE(guestMigrationPromptActive().value());

    // A move that throws: the dialog goes, the flag drops and the error reaches the caller.
    log.shown.clear();
    release = std::make_shared<Completion>();
    finished = false;
    pageOpen = true;
    // Takes effect after the release, so the error also strikes while the progress dialog is open.
    migrationThrows = true;
    start();
    answer(QStringLiteral("move"));
    ASSERT_TRUE(waitUntil([&] { return log.last(QStringLiteral("progress")) != nullptr; }));
    release->complete();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(thrown, QStringLiteral("keychain gone"));
    EXPECT_EQ(dialogs->openCount(), 0);
    EXPECT_FALSE(guestMigrationPromptActive().value());
}

// The page closes between the question and its answer. The prompt still has to end, but without
// starting the move and without a second dialog.
TEST_F(GuestMigrationPromptTest, AnAnswerGivenAfterThePageWentDoesNothing)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return !log.shown.isEmpty(); }));
    pageOpen = false;
    answer(QStringLiteral("move"));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(migrations, 0);
    EXPECT_EQ(log.names(), QStringList{QStringLiteral("guestMigrationDialog")});
}

} // namespace
} // namespace tavelin
