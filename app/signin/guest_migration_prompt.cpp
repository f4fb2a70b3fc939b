/*
 * Runs the dialogs that settle what becomes of guest data, as coroutines on top of callbacks. The
 * outer coroutine raises a global flag, awaits the choice, then ends, discards or moves; a move
 * shows a progress dialog and afterwards its result. Page and operations are passed by value, so
 * they live in the coroutine frame across each suspension. The page can go away during an await,
 * so isOpen is asked again before anything further is shown.
 */
#include "app/signin/guest_migration_prompt.h"

#include "app/core/message_key.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/message_dialog.h"
#include "app/signin/auth_controller.h"
#include "app/users/guest/guest_migration_prompt_flag.h"

#include <QScopeGuard>
#include <QVariantList>
#include <QVariantMap>

namespace tavelin {
namespace {

const QString kKeep = QStringLiteral("keep");
const QString kMove = QStringLiteral("move");
const QString kDiscard = QStringLiteral("discard");

// Closing the dialog any other way than through a button (which it does
// not allow) leaves everything as it is.
GuestDataChoice choiceOf(const std::optional<QVariant>& answer)
{
    // No answer becomes an empty string, which matches neither value below and ends at keep, as
    // does an unknown text. Data is therefore moved or discarded only on an exact match.
    const QString value = answer ? answer->toString() : QString();
    if (value == kMove) return GuestDataChoice::move;
    if (value == kDiscard) return GuestDataChoice::discard;
    return GuestDataChoice::keep;
}

QCoro::Task<GuestDataChoice> askChoice(DialogService& dialogs)
{
    const QVariantMap properties{
        {QStringLiteral("objectName"), QStringLiteral("guestMigrationDialog")},
        {QStringLiteral("titleKey"), messageKey(u"guest_migration_title")},
        {QStringLiteral("messageKey"), messageKey(u"guest_migration_description")},
        {QStringLiteral("buttons"), QVariantList{messageDialogButton(messageKey(u"guest_migration_keep_local"), kKeep, QStringLiteral("text")),
                                        messageDialogButton(messageKey(u"guest_migration_discard"), kDiscard, QStringLiteral("danger")),
                                        messageDialogButton(messageKey(u"guest_migration_move"), kMove, QStringLiteral("filled"))}},
    };
    auto asking = dialogs.showTintedDialog(messageDialogComponent(), properties, false);
    const std::optional<QVariant> answer = co_await std::move(asking);
    co_return choiceOf(answer);
}

QCoro::Task<> moveGuestData(GuestMigrationPromptPage page, GuestDataOperations operations)
{
    // Declared outside the inner block because the result is needed after that block has ended and
    // closed the progress dialog. It is optional since there is nothing to put in it before the
    // await.
    std::optional<Result<GuestMigrationResult>> result;
    {
        // The progress dialog cannot be dismissed, so it goes away here in
        // every case, also when the page has gone meanwhile or the move threw:
        // left open it would block the whole window.
        const int progress = page.dialogs->openTintedDialog(guestMigrationProgressComponent(), {}, false);
        // The reference to page stays valid: page is a parameter in the coroutine frame and
        // outlives this guard.
        const auto closeProgress = qScopeGuard([&page, progress] { page.dialogs->close(progress, {}); });
        auto migrating = operations.migrate();
        result.emplace(co_await std::move(migrating));
    }
    if (!page.isOpen()) co_return;

    // A successful move can still be incomplete, and a failed one has no value to ask. Both get
    // the partial texts; value() is read only behind the success check, here and for the count
    // below.
    const bool complete = result->isSuccess() && result->value()->isComplete();
    QVariantMap properties{{QStringLiteral("objectName"), QStringLiteral("guestMigrationResultDialog")}};
    if (complete) {
        properties.insert(QStringLiteral("titleKey"), messageKey(u"guest_migration_complete"));
        properties.insert(QStringLiteral("messageKey"), messageKey(u"guest_migration_complete_description"));
        properties.insert(QStringLiteral("messageArgs"), QVariantMap{{QStringLiteral("count"), QString::number(result->value()->migratedAccountCount)}});
    } else {
        properties.insert(QStringLiteral("titleKey"), messageKey(u"guest_migration_partial"));
        properties.insert(QStringLiteral("messageKey"), messageKey(u"guest_migration_partial_description"));
    }
    // Passes true where the other two dialogs pass false: nothing depends on how this one is
    // closed, so its answer is dropped.
    auto showing = page.dialogs->showTintedDialog(messageDialogComponent(), properties, true);
    (void)co_await std::move(showing);
}

} // namespace

GuestDataOperations GuestDataOperations::of(std::shared_ptr<AuthController> auth)
{
    // Each lambda holds its own shared pointer, so the controller stays alive as long as the
    // operations do, also while a task is suspended.
    return GuestDataOperations{[auth] { return auth->migrateGuestData(); }, [auth] { return auth->discardGuestData(); }};
}

QCoro::Task<> showGuestMigrationPrompt(GuestMigrationPromptPage page, GuestDataOperations operations)
{
    guestMigrationPromptActive().set(true);
    // Clears the flag on every way out, including the early returns and an exception from an
    // operation.
    const auto clearFlag = qScopeGuard([] { guestMigrationPromptActive().set(false); });

    auto asking = askChoice(*page.dialogs);
    const GuestDataChoice choice = co_await std::move(asking);
    if (!page.isOpen()) co_return;
    switch (choice) {
    case GuestDataChoice::keep:
        // The data stays in the guest profile; the next sign-in asks again.
        co_return;
    case GuestDataChoice::discard: {
        auto discarding = operations.discard();
        const VoidResult discarded = co_await std::move(discarding);
        // Success is silent; only a failure is reported.
        if (!discarded.isSuccess() && page.isOpen()) page.showSnack(messageKey(u"guest_migration_discard_failed"));
        co_return;
    }
    case GuestDataChoice::move: {
        // Awaited rather than detached, so the flag stays set until the result dialog is over.
        auto moving = moveGuestData(page, operations);
        co_await std::move(moving);
        co_return;
    }
    }
}

QUrl guestMigrationProgressComponent()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/SignIn/qml/GuestMigrationProgressDialog.qml"));
}

} // namespace tavelin
