/*
 * Lets a coroutine ask for a dialog and wait for its answer. A request is kept under a fresh id
 * and announced by signal; close() or dismiss() with that id stores the result and wakes the
 * waiter.
 */
#include "app/shell/pages/dialog_service.h"

#include "app/core/service_locator.h"

#include <QJSEngine>

namespace tavelin {

QCoro::Task<std::optional<QVariant>> DialogService::showTintedDialog(QUrl component, QVariantMap properties)
{
    const int id = nextId_++;
    const auto dialog = std::make_shared<OpenDialog>();
    // Registered before the signals, so a listener that closes the dialog at once finds its id.
    open_.insert(id, dialog);
    Q_EMIT openCountChanged();
    Q_EMIT dialogRequested(id, component, properties);
    auto waiter = Completion::waitFor(dialog->done);
    co_await waiter;
    const std::optional<QVariant> result = dialog->result;
    co_return result;
}

void DialogService::close(int id, const QVariant& value)
{
    finish(id, value);
}

void DialogService::dismiss(int id)
{
    finish(id, std::nullopt);
}

void DialogService::finish(int id, std::optional<QVariant> value)
{
    // Taking the entry out makes a second close of the same id a no-op.
    const auto dialog = open_.take(id);
    if (!dialog) return;
    // Must precede complete(), because the woken coroutine reads the result.
    dialog->result = std::move(value);
    Q_EMIT openCountChanged();
    Q_EMIT dialogFinished(id);
    dialog->done->complete();
}

DialogService* DialogService::create(QQmlEngine*, QJSEngine*)
{
    DialogService* service = ServiceLocator::instance().get<DialogService>().get();
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

} // namespace tavelin
