/*
 * Publishes the player settings and saves every change. The setters copy the current state with
 * one field changed and pass it to update, which publishes first and saves afterwards. The flag
 * changed_ joins this path to the initial load: once update has run, a load that ends later
 * publishes nothing.
 */
#include "app/player/settings/player_settings_controller.h"

#include <QPointer>

namespace tavelin {

PlayerSettingsController::PlayerSettingsController(std::shared_ptr<LoadPlayerSettings> load, std::shared_ptr<SavePlayerSettings> save, QObject* parent)
    : StateHolder(PlayerSettings(), parent), load_(std::move(load)), save_(std::move(save))
{
    loadStored();
}

QCoro::Task<> PlayerSettingsController::loadStored()
{
    QPointer<PlayerSettingsController> self(this);
    // The use case is kept by the task, so it can finish after the holder is gone.
    const auto useCase = load_;
    const Result<PlayerSettings> result = co_await useCase->call();
    // The controller may have been destroyed during the wait, so no member may be touched before
    // this check.
    if (!self) co_return;
    // Cleared ahead of the early return, so loading also ends when the load failed or its result
    // is dropped.
    loading_ = false;
    if (changed_ || !result.isSuccess()) co_return;
    emitIfOpen<PlayerSettings>(*this, *result.value());
}

QCoro::Task<> PlayerSettingsController::update(PlayerSettings settings)
{
    changed_ = true;
    emitIfOpen<PlayerSettings>(*this, settings);
    // The local copy keeps the use case alive if the controller goes away while the save is
    // pending.
    const auto useCase = save_;
    co_await useCase->call(std::move(settings));
}

QCoro::Task<> PlayerSettingsController::setSubtitleScale(double scale)
{
    PlayerSettings next = state().copyWith(scale);
    co_await update(std::move(next));
}

QCoro::Task<> PlayerSettingsController::setSubtitleBackground(bool on)
{
    // The fields go by position and three of them are bools, so one nullopt too few would silently
    // change another setting.
    PlayerSettings next = state().copyWith(std::nullopt, std::nullopt, std::nullopt, on);
    co_await update(std::move(next));
}

QCoro::Task<> PlayerSettingsController::setAutoPlayNext(bool on)
{
    PlayerSettings next = state().copyWith(std::nullopt, std::nullopt, on);
    co_await update(std::move(next));
}

QCoro::Task<> PlayerSettingsController::setAspect(QString aspect)
{
    if (aspect == state().aspect) co_return;
    PlayerSettings next = state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(aspect));
    co_await update(std::move(next));
}

} // namespace tavelin
