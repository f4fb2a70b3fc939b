/*
 * Gathers what the desktop settings page shows into one published state. load() announces that it
 * is loading, reads the user and then the selected account, and publishes both together at the
 * end. Each update starts from a copy of the current state and changes only its own fields, which
 * lets selectSection() run in the middle of a load without either undoing the other.
 */
#include "app/settings/desktop_settings_controller.h"

#include "app/core/detached_task.h"
#include "app/core/service_locator.h"
#include "app/providers/accounts/account_use_cases.h"
#include "app/users/session/auth_use_cases.h"

#include <QPointer>

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("DesktopSettingsController");

} // namespace

DesktopSettingsController::DesktopSettingsController(std::shared_ptr<GetCurrentUser> getCurrentUser,
    std::shared_ptr<GetSelectedAccount> getSelectedAccount, std::shared_ptr<AppLogger> logger, QObject* parent)
    : StateHolder(DesktopSettingsState{}, parent)
    , getCurrentUser_(std::move(getCurrentUser))
    , getSelectedAccount_(std::move(getSelectedAccount))
    , logger_(std::move(logger))
{
}

QCoro::Task<> DesktopSettingsController::load()
{
    // The controller may be destroyed during either wait below. The guard detects that, and the
    // local copies keep the use cases and the logger alive, so no member is touched until the
    // guard has been checked.
    const QPointer<DesktopSettingsController> self(this);
    const std::shared_ptr<GetCurrentUser> getCurrentUser = getCurrentUser_;
    const std::shared_ptr<GetSelectedAccount> getSelectedAccount = getSelectedAccount_;
    const std::shared_ptr<AppLogger> logger = logger_;
    // Copied from the current state, so a repeated load keeps showing the previous user and
    // account while it runs.
    DesktopSettingsState loading = state();
    loading.loading = true;
    publish(loading);

    std::optional<AppUser> user;
    const Result<std::optional<AppUser>> userRead = co_await getCurrentUser->call();
    if (userRead.isSuccess()) {
        // A successful read can still hold no user; that is a normal answer and is not logged.
        // Only a failed read is, and both leave user empty.
        user = *userRead.value();
    } else {
        logger->logError(QStringLiteral("Settings could not read the current user: ") + userRead.errorMessage(), kTag);
    }
    std::optional<ProviderAccount> source;
    // Asked even when the user could not be read, so one failure does not hide the other value.
    const Result<SelectedAccount> sourceRead = co_await getSelectedAccount->call();
    if (sourceRead.isSuccess()) {
        source = sourceRead.value()->account;
    } else {
        logger->logError(QStringLiteral("Settings could not read the selected source: ") + sourceRead.errorMessage(), kTag);
    }
    // One check is enough here, as nothing after it suspends. It covers a destroyed controller
    // only; one that is closed but still exists is left to emitIfOpen in publish().
    if (!self) co_return;
    // A section chosen meanwhile stays chosen.
    DesktopSettingsState loaded = state();
    loaded.user = std::move(user);
    loaded.currentSource = std::move(source);
    loaded.loading = false;
    publish(loaded);
}

void DesktopSettingsController::selectSection(DesktopSettingsSection section)
{
    DesktopSettingsState next = state();
    next.section = section;
    publish(next);
}

std::shared_ptr<DesktopSettingsController> createDesktopSettingsController()
{
    ServiceLocator& locator = ServiceLocator::instance();
    auto getCurrentUser = locator.get<GetCurrentUser>();
    auto getSelectedAccount = locator.get<GetSelectedAccount>();
    auto controller = std::make_shared<DesktopSettingsController>(getCurrentUser, getSelectedAccount, locator.get<AppLogger>());
    // The task starts running at once, so the loading state is published before the caller
    // receives the controller and can connect to it. The task does not own the controller, which
    // may therefore go before the load ends.
    startDetached(controller->load());
    return controller;
}

} // namespace tavelin
