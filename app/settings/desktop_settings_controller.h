#pragma once

#include "app/core/app_logger.h"
#include "app/core/state_holder.h"
#include "app/settings/desktop_settings_state.h"

#include <QCoroTask>

#include <memory>

namespace tavelin {

class GetCurrentUser;
class GetSelectedAccount;

// The state of one desktop settings page: the section shown, the signed-in
// user and the selected provider account. Each page makes its own and
// closes it when it goes; nothing reloads it while the page is shown.
class DesktopSettingsController : public StateHolder<DesktopSettingsState> {
    Q_OBJECT
public:
    DesktopSettingsController(std::shared_ptr<GetCurrentUser> getCurrentUser, std::shared_ptr<GetSelectedAccount> getSelectedAccount,
        std::shared_ptr<AppLogger> logger, QObject* parent = nullptr);

    // The user, then the selected account, one after the other; a failed
    // read is logged and shows as none.
    QCoro::Task<> load();
    void selectSection(DesktopSettingsSection section);

private:
    void publish(DesktopSettingsState next) { emitIfOpen(*this, std::move(next)); }

    std::shared_ptr<GetCurrentUser> getCurrentUser_;
    std::shared_ptr<GetSelectedAccount> getSelectedAccount_;
    std::shared_ptr<AppLogger> logger_;
};

// A controller over the container's use cases, its load started.
std::shared_ptr<DesktopSettingsController> createDesktopSettingsController();

} // namespace tavelin
