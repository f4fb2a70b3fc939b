#pragma once

#include "app/core/app_logger.h"
#include "app/storage/local_box_opener.h"
#include "platform/boxes/box.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavelin {

// What the catalogue cache asked its boxes to do; tests count writes with it.
struct CatalogBoxWrite {
    // mark: the write-under-way mark of a list put or removed (not an entry).
    enum class Kind { put, remove, clear, mark };
    QString boxName;
    Kind kind = Kind::put;
    qsizetype count = 0;
};

// The open catalogue boxes by box name, shared by every accessor of the
// process. In-memory stand-ins (used while the box key is missing) are not
// kept as open boxes, so that the next use asks the opener again and gets
// the encrypted box once the key is back; they are remembered only so that
// a wipe of every catalogue reaches them too.
struct CatalogBoxMemo {
    QHash<QString, std::shared_ptr<Box>> open;
    QHash<QString, std::weak_ptr<Box>> inMemory;
    std::function<void(const CatalogBoxWrite&)> writeObserver;
};

using TextEntries = std::vector<std::pair<QString, QString>>;

// The boxes of one record type of the catalogue cache, one per suffix (an
// account key, optionally followed by "_" and a kind or list name). The box
// name is the type name in lower case, "_" and the sanitised suffix. Every
// operation opens the box first; values are texts (records as their JSON).
class CatalogBox {
public:
    CatalogBox(QString recordTypeName, std::shared_ptr<LocalBoxOpener> opener, std::shared_ptr<CatalogBoxMemo> memo, AppLogger logger);

    const QString& recordTypeName() const { return recordTypeName_; }
    const QString& prefix() const { return prefix_; }
    QString boxName(const QString& suffix) const;

    QCoro::Task<std::shared_ptr<Box>> open(QString suffix);

    QCoro::Task<> put(QString suffix, QString key, BoxValue value);
    // The stored text; none when absent or not a text.
    QCoro::Task<std::optional<QString>> getText(QString suffix, QString key);
    QCoro::Task<QHash<QString, QString>> readAllTexts(QString suffix);
    // Every entry whose value is a text, in box order.
    QCoro::Task<TextEntries> textEntries(QString suffix);
    // The values that are texts, in box order (of a box already open, as it
    // stands at the call).
    QCoro::Task<QStringList> valueTexts(QString suffix);
    static QCoro::Task<QStringList> valueTexts(const Box& box);
    QCoro::Task<QStringList> keys(QString suffix);
    // Nothing for an empty list.
    QCoro::Task<> putAll(QString suffix, TextEntries entries);
    QCoro::Task<> deleteKeys(QString suffix, QStringList keys);
    // Removes every entry; the box file stays.
    QCoro::Task<> clear(QString suffix);

    // Reports a write to the memo's observer, if any.
    void observe(const QString& boxName, CatalogBoxWrite::Kind kind, qsizetype count) const;

private:
    QString recordTypeName_;
    QString prefix_;
    std::shared_ptr<LocalBoxOpener> opener_;
    std::shared_ptr<CatalogBoxMemo> memo_;
    AppLogger logger_;
};

} // namespace tavelin
