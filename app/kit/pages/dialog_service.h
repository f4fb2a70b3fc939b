#pragma once


// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include "app/core/completion.h"
#include <QCoroTask>
#endif
#include <QHash>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <utility>

class QJSEngine;
class QQmlEngine;

namespace tavelin {

// Modal dialogs over the navigator, shown by the window's one DialogHost.qml
// over a tinted barrier. A click on the barrier or Escape dismisses a dialog,
// unless it was opened as not dismissible: then only its own controls (or
// its opener) close it.
class DialogService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int openCount READ openCount NOTIFY openCountChanged)

public:
    // No default constructor: the QML engine would make its own instance
    // instead of asking create() for the container's.
    explicit DialogService(QObject* parent) : QObject(parent) {}

    // Completes with the value the dialog was closed with, or none when it
    // was dismissed.
    QCoro::Task<std::optional<QVariant>> showTintedDialog(QUrl component, QVariantMap properties = {}, bool barrierDismissible = true);
    // Shows a dialog without waiting for it (a progress dialog): its id is
    // what close() takes to end it.
    int openTintedDialog(QUrl component, QVariantMap properties = {}, bool barrierDismissible = true);
    bool isOpen(int id) const { return open_.contains(id); }

    // Called by the dialog's controls, or by whoever opened it.
    Q_INVOKABLE void close(int id, const QVariant& value);
    // Called by the dialog host for a click on the barrier or Escape;
    // ignored for a dialog that is not dismissible.
    Q_INVOKABLE void dismiss(int id);
    // The screens have ended: every dialog still open ends unanswered, even
    // one that cannot be dismissed, so whoever waits on it goes on.
    void endAll();

    int openCount() const { return static_cast<int>(open_.size()); }

    static DialogService* create(QQmlEngine* engine, QJSEngine* scriptEngine);

Q_SIGNALS:
    void dialogRequested(int id, const QUrl& component, const QVariantMap& properties);
    void dialogFinished(int id);
    void openCountChanged();

private:
    struct OpenDialog {
        std::shared_ptr<Completion> done = std::make_shared<Completion>();
        std::optional<QVariant> result;
        bool barrierDismissible = true;
    };
    std::pair<int, std::shared_ptr<OpenDialog>> openDialog(const QUrl& component, const QVariantMap& properties, bool barrierDismissible);
    void finish(int id, std::optional<QVariant> value);

    QHash<int, std::shared_ptr<OpenDialog>> open_;
    int nextId_ = 1;
};

} // namespace tavelin
