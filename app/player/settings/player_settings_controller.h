#pragma once

#include "app/core/state_holder.h"
#include "app/player/settings/player_settings_use_cases.h"

#include <memory>

namespace tavelin {

// The application-wide state of the player settings. It starts with the
// defaults and loads the stored settings at once; a change the user makes
// before that load ends wins over the stored record.
class PlayerSettingsController : public StateHolder<PlayerSettings> {
    Q_OBJECT
public:
    PlayerSettingsController(std::shared_ptr<LoadPlayerSettings> load, std::shared_ptr<SavePlayerSettings> save, QObject* parent = nullptr);

    // Publishes the settings, then saves them; a failed save is already
    // logged by the use case.
    QCoro::Task<> update(PlayerSettings settings);
    QCoro::Task<> setSubtitleScale(double scale);
    QCoro::Task<> setSubtitleBackground(bool on);
    QCoro::Task<> setAutoPlayNext(bool on);
    // Nothing happens when the aspect is already this one.
    QCoro::Task<> setAspect(QString aspect);

    // True until the first load has ended.
    bool isLoading() const { return loading_; }

private:
    QCoro::Task<> loadStored();

    std::shared_ptr<LoadPlayerSettings> load_;
    std::shared_ptr<SavePlayerSettings> save_;
    bool changed_ = false;
    bool loading_ = true;
};

} // namespace tavelin
