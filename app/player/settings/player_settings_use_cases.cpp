/*
 * Checks the input of each settings and track choice use case, then hands it to the repository.
 * Missing settings and a missing or empty key end in a failure before the repository is asked.
 */
#include "app/player/settings/player_settings_use_cases.h"

namespace tavelin {

QCoro::Task<Result<PlayerSettings>> LoadPlayerSettings::execute(std::optional<NoParams>)
{
    co_return co_await repository().readSettings();
}

QCoro::Task<Result<bool>> SavePlayerSettings::execute(std::optional<PlayerSettings> settings)
{
    if (!settings) co_return Result<bool>::failure(QStringLiteral("Settings required"));
    co_return co_await repository().saveSettings(std::move(*settings));
}

QCoro::Task<Result<TrackChoice>> LoadTrackChoice::execute(std::optional<QString> key)
{
    // The optional is tested first, because reading through an empty one is undefined.
    if (!key || key->isEmpty()) co_return Result<TrackChoice>::failure(QStringLiteral("Key required"));
    co_return co_await repository().readTrackChoice(std::move(*key));
}

QCoro::Task<Result<bool>> SaveTrackChoice::execute(std::optional<SaveTrackChoiceRequest> request)
{
    if (!request || request->key.isEmpty()) co_return Result<bool>::failure(QStringLiteral("Key required"));
    // The request belongs to this coroutine, so both parts can be moved out without a copy.
    co_return co_await repository().saveTrackChoice(std::move(request->key), std::move(request->choice));
}

} // namespace tavelin
