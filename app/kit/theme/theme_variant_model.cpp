#include "app/kit/theme/theme_variant_model.h"

#include "app/core/app_logger.h"
#include "app/core/detached_task.h"
#include "app/core/errors.h"

#include <QPointer>

namespace tavelin {

ThemeVariantModel::ThemeVariantModel(std::shared_ptr<ThemePrefsStore> store, QObject* parent)
    : StateHolder<ThemeVariant>(ThemeVariant::dark(), parent), store_(std::move(store))
{
    // Started on the next turn of the event loop, so that whoever creates the
    // model sees the dark variant first even when the store answers at once.
    QMetaObject::invokeMethod(this, [this] { startDetached(loadStoredVariant()); }, Qt::QueuedConnection);
}

QCoro::Task<> ThemeVariantModel::loadStoredVariant()
{
    QPointer<ThemeVariantModel> self(this);
    auto store = store_;
    std::optional<ThemePrefs> prefs;
    try {
        prefs = co_await store->read();
    } catch (...) {
        // The dark look stays; the user is not told.
        AppLogger().logError(QStringLiteral("Reading theme preferences failed: ") + describeException(std::current_exception()),
            QStringLiteral("ThemeVariantModel"));
    }
    if (!self) co_return;
    loaded_ = true;
    const ThemeVariant chosen = ThemeVariant::byId(prefs ? prefs->variantId : std::nullopt);
    if (chosen.id != state().id) {
        emitIfOpen<ThemeVariant>(*this, chosen);
    }
}

} // namespace tavelin
