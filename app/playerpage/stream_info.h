#pragma once

#include "app/core/scheduler.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

class MediaEngine;

// The engine properties the stream information reads, in reading order.
const QStringList& streamInfoPropertyNames();

// Each property's text, or none when the engine has no value for it.
using StreamInfoValues = QHash<QString, std::optional<QString>>;

// The ten properties of a libmpv engine; every value is none for any other
// engine and for a property whose read fails.
StreamInfoValues readStreamInfo(const MediaEngine* engine);

struct StreamInfoRow {
    // A message key.
    QString label;
    QString value;

    bool operator==(const StreamInfoRow&) const = default;
};

// The seven rows of the panel; "—" stands for what is missing. The
// software-decoding text comes through `translate`.
QList<StreamInfoRow> streamInfoRows(const StreamInfoValues& values, const std::function<QString(const QString&)>& translate);

// What the engine reports about the running stream, read again every second
// while the panel is shown.
class StreamInfoPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    // [{label: key, value: text}], the seven rows; empty until the first read.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    explicit StreamInfoPanelModel(QObject* parent = nullptr);
    StreamInfoPanelModel(std::shared_ptr<Scheduler> scheduler, QObject* parent = nullptr);
    ~StreamInfoPanelModel() override;

    QObject* engine() const;
    void setEngine(QObject* engine);
    bool isActive() const { return timer_ != nullptr; }
    // On: one read at once, then one a second; off: the values are let go.
    void setActive(bool active);
    QVariantList rows() const;
    const StreamInfoValues& values() const { return values_; }

    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void engineChanged();
    void activeChanged();
    void rowsChanged();

private:
    std::shared_ptr<Scheduler> scheduler_;
    QPointer<MediaEngine> engine_;
    std::unique_ptr<TimerHandle> timer_;
    StreamInfoValues values_;
    bool read_ = false;
};

} // namespace tavelin
