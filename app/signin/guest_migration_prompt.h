#pragma once

#include "app/catalog/migration/migrate_guest_data.h"
#include "app/core/result.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace tavelin {

class AuthController;
class DialogService;

// The answer of the question what to do with the guest's data.
enum class GuestDataChoice { keep, move, discard };

// The page the prompt runs over: whether it is still shown, its dialogs and
// the window's snack bar (which outlives the page).
struct GuestMigrationPromptPage {
    std::function<bool()> isOpen;
    std::shared_ptr<DialogService> dialogs;
    // Shows the message key's text in a snack bar for the default 4 s.
    std::function<void(const QString& key)> showSnack;
};

// What the answers do; the sign-in page's AuthController does both.
struct GuestDataOperations {
    std::function<QCoro::Task<Result<GuestMigrationResult>>()> migrate;
    std::function<QCoro::Task<VoidResult>()> discard;

    static GuestDataOperations of(std::shared_ptr<AuthController> auth);
};

// Asks a user who just signed in what becomes of the guest data still on this
// device (keep it here, discard it, or move it into the account) and does it,
// with a progress dialog during a move and a dialog with the result after
// it. Completes when the prompt is over: after its last dialog, or as soon
// as the page has gone. While it runs, guestMigrationPromptActive holds the
// post-start dialogs back.
QCoro::Task<> showGuestMigrationPrompt(GuestMigrationPromptPage page, GuestDataOperations operations);

// The prompt's dialog while the data moves.
QUrl guestMigrationProgressComponent();

} // namespace tavelin
