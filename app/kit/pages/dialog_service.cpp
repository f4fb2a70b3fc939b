/*
 * Tracks open dialogs by id and lets callers wait for their result. openDialog stores a record and
 * asks the host to show the dialog; close, dismiss and endAll end it through finish, which
 * completes the record its waiter holds.
 */
#include "app/kit/pages/dialog_service.h"

#include "app/core/service_locator.h"

#include <QJSEngine>

namespace tavelin {

std::pair<int, std::shared_ptr<DialogService::OpenDialog>> DialogService::openDialog(const QUrl& component, const QVariantMap& properties,
    bool barrierDismissible)
{
    const int id = nextId_++;
    const auto dialog = std::make_shared<OpenDialog>();
    dialog->barrierDismissible = barrierDismissible;
    // Stored before the signals, so a handler that closes the dialog at once finds it.
    open_.insert(id, dialog);
    Q_EMIT openCountChanged();
    Q_EMIT dialogRequested(id, component, properties);
    return {id, dialog};
}

int DialogService::openTintedDialog(QUrl component, QVariantMap properties, bool barrierDismissible)
{
    return openDialog(component, properties, barrierDismissible).first;
}

QCoro::Task<std::optional<QVariant>> DialogService::showTintedDialog(QUrl component, QVariantMap properties, bool barrierDismissible)
{
    // Keeps the record alive after finish has taken it out of open_, so the result can still be
    // read.
    const std::shared_ptr<OpenDialog> dialog = openDialog(component, properties, barrierDismissible).second;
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
    const auto dialog = open_.value(id);
    if (!dialog || !dialog->barrierDismissible) return;
    finish(id, std::nullopt);
}

void DialogService::endAll()
{
    // Whoever waited may open the next dialog of a chain: a few rounds.
    for (int round = 0; round < 5 && !open_.isEmpty(); ++round) {
        // keys() is a copy, since finish changes open_ during the loop.
        for (const int id : open_.keys()) finish(id, std::nullopt);
    }
}

void DialogService::finish(int id, std::optional<QVariant> value)
{
    // Taken out first, so a second call for the same id returns below. The result is set before
    // done completes, because the waiter reads it next.
    const auto dialog = open_.take(id);
    if (!dialog) return;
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
