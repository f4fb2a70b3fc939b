/*
 * Reads and writes player settings and track choices through two stores, turning exceptions into
 * failed results. Each method awaits its store inside a try block, so an exception rethrown by the
 * await lands in the handler beside it. Callers therefore check the result instead of catching
 * std::exception; other exception types still pass through.
 */
#include "app/player/settings/player_settings_repository.h"

namespace tavelin {

LocalPlayerSettingsRepository::LocalPlayerSettingsRepository(
    std::shared_ptr<PlayerSettingsStore> settings, std::shared_ptr<TrackChoiceStore> choices, std::shared_ptr<AppLogger> logger)
    : settings_(std::move(settings)), choices_(std::move(choices)), logger_(std::move(logger)) {}

// Splits an error in two: the log gets the exception's description, the caller only the fixed
// message. It is an ordinary function because a catch handler may not contain co_await.
template <class T>
Result<T> LocalPlayerSettingsRepository::failed(const QString& logText, const QString& error, const QString& message) const
{
    logger_->logError<LocalPlayerSettingsRepository>(logText + error);
    return Result<T>::failure(message);
}

QCoro::Task<Result<PlayerSettings>> LocalPlayerSettingsRepository::readSettings()
{
    try {
        const std::optional<PlayerSettings> stored = co_await settings_->read();
        // Nothing stored is a success with default settings, so a first run does not look like an
        // error.
        co_return Result<PlayerSettings>::success(stored.value_or(PlayerSettings()));
    } catch (const std::exception& error) {
        co_return failed<PlayerSettings>(QStringLiteral("Player settings unreadable: "), describeException(error), QStringLiteral("Settings unreadable"));
    }
}

QCoro::Task<Result<TrackChoice>> LocalPlayerSettingsRepository::readTrackChoice(QString key)
{
    try {
        const std::optional<TrackChoice> stored = co_await choices_->readTyped(key);
        // A key without a stored choice yields a default TrackChoice, which the caller cannot tell
        // from a stored default.
        co_return Result<TrackChoice>::success(stored.value_or(TrackChoice()));
    } catch (const std::exception& error) {
        co_return failed<TrackChoice>(QStringLiteral("Track choice unreadable: "), describeException(error), QStringLiteral("Track choice unreadable"));
    }
}

QCoro::Task<Result<bool>> LocalPlayerSettingsRepository::saveSettings(PlayerSettings settings)
{
    try {
        co_await settings_->write(std::move(settings));
        // Reached only when the write did not throw; the value is never false, as failures take
        // the other path.
        co_return Result<bool>::success(true);
    } catch (const std::exception& error) {
        co_return failed<bool>(QStringLiteral("Player settings not saved: "), describeException(error), QStringLiteral("Settings not saved"));
    }
}

QCoro::Task<Result<bool>> LocalPlayerSettingsRepository::saveTrackChoice(QString key, TrackChoice choice)
{
    try {
        // The key and the choice are the coroutine's own copies and are not used again, so both
        // can be moved.
        co_await choices_->writeTyped(std::move(key), std::move(choice));
        co_return Result<bool>::success(true);
    } catch (const std::exception& error) {
        co_return failed<bool>(QStringLiteral("Track choice not saved: "), describeException(error), QStringLiteral("Track choice not saved"));
    }
}

} // namespace tavelin
