/*
 * Presents the artwork cache as a settings row with a size and a clear action. The row keeps no
 * figures of its own: its three properties are read from the controller's state and share one
 * change signal. Building the row starts a measurement, and a tap starts a coroutine that asks
 * first and clears afterwards. The destructor closes the controller, which that coroutine checks
 * once the dialog is answered.
 */
#include "app/settings/cache_settings_tile_model.h"

#include "app/catalog/artwork/artwork_cache_controller.h"
#include "app/catalog/artwork/artwork_cache_size.h"
#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/message_dialog.h"

namespace tavelin {
namespace {

QCoro::Task<> measure(std::shared_ptr<ArtworkCacheController> controller)
{
    co_await controller->load();
}

// Both arguments are taken by value because the coroutine may still be waiting for the dialog
// after the row has gone; references to the row's members would dangle by then.
QCoro::Task<> askThenClear(std::shared_ptr<ArtworkCacheController> controller, std::shared_ptr<DialogService> dialogs)
{
    const QVariantMap properties = confirmationDialogProperties(QStringLiteral("clearCacheDialog"), messageKey(u"settings_cache_clear_confirm_title"),
        messageKey(u"settings_cache_clear_confirm_body"), messageKey(u"settings_cache_clear_action"));
    // Called before the co_await, so the temporaries of this call are gone by the time the
    // coroutine is suspended.
    auto asking = dialogs->showTintedDialog(messageDialogComponent(), properties);
    const std::optional<QVariant> answer = co_await std::move(asking);
    // Dismissed counts as cancel; a row that went meanwhile has a closed controller.
    if (answer && answer->toBool() && !controller->isClosed()) co_await controller->clear();
}

} // namespace

CacheSettingsTileModel::CacheSettingsTileModel(QObject* parent)
    : CacheSettingsTileModel(ServiceLocator::instance().get<ArtworkCacheController>(), ServiceLocator::instance().get<DialogService>(), parent)
{
}

CacheSettingsTileModel::CacheSettingsTileModel(
    std::shared_ptr<ArtworkCacheController> controller, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : QObject(parent), controller_(std::move(controller)), dialogs_(std::move(dialogs))
{
    // Connected before the measurement starts, so that its first state change is not missed.
    connect(controller_.get(), &StateHolderBase::stateChanged, this, &CacheSettingsTileModel::stateChanged);
    tasks_.start(measure(controller_));
}

CacheSettingsTileModel::~CacheSettingsTileModel()
{
    // Letting go of the pointer would not be enough, since a waiting coroutine can hold another
    // share; closing is what stops it from clearing afterwards.
    controller_->close();
}

QString CacheSettingsTileModel::subtitleKey() const
{
    return artworkCacheSubtitleKey(controller_->state());
}

QString CacheSettingsTileModel::sizeText() const
{
    const std::optional<qint64>& size = controller_->state().sizeBytes;
    // A size not yet known gives an empty text, whereas a known size of 0 is formatted like any
    // other.
    return size ? formatByteSize(*size) : QString();
}

bool CacheSettingsTileModel::clearing() const
{
    return controller_->state().clearing;
}

void CacheSettingsTileModel::confirmAndClear()
{
    if (controller_->state().clearing) return;
    tasks_.start(askThenClear(controller_, dialogs_));
}

} // namespace tavelin
