/*
 * Declares the use cases that load and save the player settings and the track choices. Each one
 * derives from UseCase for its input and result types, and privately from a small base that holds
 * the shared repository. The execute overrides are protected, so callers go through the public
 * side of UseCase.
 */
#pragma once

#include "app/core/use_case.h"
#include "app/player/settings/player_settings_repository.h"

namespace tavelin {

// UseCase takes one input type, so the key and the choice travel together.
struct SaveTrackChoiceRequest {
    QString key;
    TrackChoice choice;
};

// Holds the repository for the four use cases below.
class PlayerSettingsUseCaseBase {
protected:
    explicit PlayerSettingsUseCaseBase(std::shared_ptr<PlayerSettingsRepository> repository) : repository_(std::move(repository)) {}
    // Dereferenced without a check: the repository passed to a constructor must not be null.
    PlayerSettingsRepository& repository() const { return *repository_; }

private:
    std::shared_ptr<PlayerSettingsRepository> repository_;
};

class LoadPlayerSettings : public UseCase<NoParams, PlayerSettings>, private PlayerSettingsUseCaseBase {
public:
    LoadPlayerSettings(std::shared_ptr<PlayerSettingsRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), PlayerSettingsUseCaseBase(std::move(repository)) {}

protected:
    QCoro::Task<Result<PlayerSettings>> execute(std::optional<NoParams>) override;
};

class SavePlayerSettings : public UseCase<PlayerSettings, bool>, private PlayerSettingsUseCaseBase {
public:
    SavePlayerSettings(std::shared_ptr<PlayerSettingsRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), PlayerSettingsUseCaseBase(std::move(repository)) {}

protected:
    QCoro::Task<Result<bool>> execute(std::optional<PlayerSettings> settings) override;
};

// A key with nothing stored is a success that carries the default choice: no languages and
// subtitles not off. A missing or empty key is a failure.
class LoadTrackChoice : public UseCase<QString, TrackChoice>, private PlayerSettingsUseCaseBase {
public:
    LoadTrackChoice(std::shared_ptr<PlayerSettingsRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), PlayerSettingsUseCaseBase(std::move(repository)) {}

protected:
    QCoro::Task<Result<TrackChoice>> execute(std::optional<QString> key) override;
};

// One call writes one key; keeping the same choice under a further key takes another call.
class SaveTrackChoice : public UseCase<SaveTrackChoiceRequest, bool>, private PlayerSettingsUseCaseBase {
public:
    SaveTrackChoice(std::shared_ptr<PlayerSettingsRepository> repository, std::shared_ptr<AppLogger> logger)
        : UseCase(std::move(logger)), PlayerSettingsUseCaseBase(std::move(repository)) {}

protected:
    QCoro::Task<Result<bool>> execute(std::optional<SaveTrackChoiceRequest> request) override;
};

} // namespace tavelin
