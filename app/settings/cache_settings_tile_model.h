#pragma once

// moc cannot read the coroutine headers of the standard library.
#ifndef Q_MOC_RUN
#include "app/core/task_tracker.h"
#endif

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavelin {

class ArtworkCacheController;
class DialogService;

// The artwork cache row of the settings: its own controller, made through
// the container, measuring once when the row is built; a tap asks before it
// clears.
class CacheSettingsTileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The subtitle's message key (empty for none) and the size it names.
    Q_PROPERTY(QString subtitleKey READ subtitleKey NOTIFY stateChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY stateChanged)
    Q_PROPERTY(bool clearing READ clearing NOTIFY stateChanged)

public:
    explicit CacheSettingsTileModel(QObject* parent = nullptr);
    CacheSettingsTileModel(std::shared_ptr<ArtworkCacheController> controller, std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~CacheSettingsTileModel() override;

    QString subtitleKey() const;
    QString sizeText() const;
    bool clearing() const;

    // Ignored while clearing; otherwise the question, then the clearing.
    Q_INVOKABLE void confirmAndClear();

    ArtworkCacheController& controller() const { return *controller_; }
    QCoro::Task<> whenIdle() { return tasks_.whenIdle(); }

Q_SIGNALS:
    void stateChanged();

private:
    std::shared_ptr<ArtworkCacheController> controller_;
    std::shared_ptr<DialogService> dialogs_;
    TaskTracker tasks_;
};

} // namespace tavelin
