#pragma once

#include "app/core/result.h"
#include "app/player/settings/player_settings.h"
#include "app/player/settings/track_choice.h"
#include "app/storage/record_store.h"

#include <memory>

namespace tavelin {

using PlayerSettingsStore = RecordStore<PlayerSettings>;
using TrackChoiceStore = RecordStore<TrackChoice>;

// Where the player settings and the track choices are kept. Nothing throws:
// every error becomes a failure.
class PlayerSettingsRepository {
public:
    virtual ~PlayerSettingsRepository() = default;

    // The stored settings, or the defaults when none are stored.
    virtual QCoro::Task<Result<PlayerSettings>> readSettings() = 0;
    // The choice under key, or the default choice when none is stored.
    virtual QCoro::Task<Result<TrackChoice>> readTrackChoice(QString key) = 0;
    virtual QCoro::Task<Result<bool>> saveSettings(PlayerSettings settings) = 0;
    virtual QCoro::Task<Result<bool>> saveTrackChoice(QString key, TrackChoice choice) = 0;
};

// The repository over the two record stores on this device.
class LocalPlayerSettingsRepository final : public PlayerSettingsRepository {
public:
    LocalPlayerSettingsRepository(std::shared_ptr<PlayerSettingsStore> settings, std::shared_ptr<TrackChoiceStore> choices, std::shared_ptr<AppLogger> logger);

    QCoro::Task<Result<PlayerSettings>> readSettings() override;
    QCoro::Task<Result<TrackChoice>> readTrackChoice(QString key) override;
    QCoro::Task<Result<bool>> saveSettings(PlayerSettings settings) override;
    QCoro::Task<Result<bool>> saveTrackChoice(QString key, TrackChoice choice) override;

private:
    template <class T>
    Result<T> failed(const QString& logText, const QString& error, const QString& message) const;

    std::shared_ptr<PlayerSettingsStore> settings_;
    std::shared_ptr<TrackChoiceStore> choices_;
    std::shared_ptr<AppLogger> logger_;
};

} // namespace tavelin
