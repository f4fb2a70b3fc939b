/*
 * Reads and writes the catalogue boxes of one record type, finding each box by its suffix. Every
 * operation goes through open, which reuses a box from the shared memo or asks the opener, and
 * then awaits the box's own work. Writes are reported to the memo's observer after they finish, so
 * one that throws is not reported. Coroutine arguments are mostly taken by value, because the
 * caller's own may be gone by the time a wait ends.
 */
#include "app/catalog/cache/catalog_box.h"

#include "app/storage/box_names.h"

namespace tavelin {

// The prefix is made from the member, not the parameter, which has already been moved from. This
// relies on recordTypeName_ being declared before prefix_.
CatalogBox::CatalogBox(QString recordTypeName, std::shared_ptr<LocalBoxOpener> opener, std::shared_ptr<CatalogBoxMemo> memo, AppLogger logger)
    : recordTypeName_(std::move(recordTypeName)), prefix_(recordTypeName_.toLower()), opener_(std::move(opener)), memo_(std::move(memo)),
      logger_(logger)
{
}

QString CatalogBox::boxName(const QString& suffix) const { return boxNameFor(prefix_, suffix); }

QCoro::Task<std::shared_ptr<Box>> CatalogBox::open(QString suffix)
{
    const QString name = boxName(suffix);
    // A memo hit counts only while the box is still open; a closed one is dropped and opened again
    // below.
    if (const auto it = memo_->open.constFind(name); it != memo_->open.constEnd()) {
        if ((*it)->isOpen()) co_return *it;
        // Deleted from disk (a wipe) or closed by a key reset: open it afresh.
        memo_->open.erase(it);
    }
    auto opening = opener_->open(name, logger_);
    std::shared_ptr<Box> box = co_await std::move(opening);
    if (opener_->isMemoised(box)) {
        memo_->inMemory.insert(name, box);
    } else {
        memo_->open.insert(name, box);
    }
    co_return box;
}

void CatalogBox::observe(const QString& boxName, CatalogBoxWrite::Kind kind, qsizetype count) const
{
    if (memo_->writeObserver) memo_->writeObserver(CatalogBoxWrite{boxName, kind, count});
}

QCoro::Task<> CatalogBox::put(QString suffix, QString key, BoxValue value)
{
    auto opening = open(suffix);
    const std::shared_ptr<Box> box = co_await std::move(opening);
    auto writing = box->put(key, std::move(value));
    co_await std::move(writing);
    observe(box->name(), CatalogBoxWrite::Kind::put, 1);
}

QCoro::Task<std::optional<QString>> CatalogBox::getText(QString suffix, QString key)
{
    auto opening = open(suffix);
    const std::shared_ptr<Box> box = co_await std::move(opening);
    const std::optional<BoxValue> value = box->get(key);
    // An absent key and a value of another type both give none, so a caller cannot tell them
    // apart.
    if (!value) co_return std::nullopt;
    if (const QString* text = std::get_if<QString>(&*value)) co_return *text;
    co_return std::nullopt;
}

// Every read of a whole box is gathered on a worker, so that a box of a
// hundred thousand entries is read without freezing the screen.

QCoro::Task<TextEntries> CatalogBox::textEntries(QString suffix)
{
    auto opening = open(suffix);
    const std::shared_ptr<Box> box = co_await std::move(opening);
    TextEntries into;
    // The size counts values of every type, so it is an upper limit: values that are not texts are
    // skipped while gathering.
    into.reserve(static_cast<std::size_t>(box->size()));
    auto reading = box->gather(std::move(into), [](TextEntries& out, const QString& key, const BoxValue& value) {
        if (const QString* text = std::get_if<QString>(&value)) out.emplace_back(key, *text);
    });
    co_return co_await std::move(reading);
}

// Gives lookup by key but loses the box order, which textEntries keeps.
QCoro::Task<QHash<QString, QString>> CatalogBox::readAllTexts(QString suffix)
{
    auto opening = open(suffix);
    const std::shared_ptr<Box> box = co_await std::move(opening);
    QHash<QString, QString> into;
    into.reserve(box->size());
    auto reading = box->gather(std::move(into), [](QHash<QString, QString>& out, const QString& key, const BoxValue& value) {
        if (const QString* text = std::get_if<QString>(&value)) out.insert(key, *text);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QStringList> CatalogBox::valueTexts(QString suffix)
{
    auto opening = open(suffix);
    // This pointer lives in the coroutine and keeps the box alive while the overload below, which
    // takes only a reference, reads it.
    const std::shared_ptr<Box> box = co_await std::move(opening);
    auto reading = valueTexts(*box);
    co_return co_await std::move(reading);
}

QCoro::Task<QStringList> CatalogBox::valueTexts(const Box& box)
{
    QStringList into;
    into.reserve(box.size());
    auto reading = box.gather(std::move(into), [](QStringList& out, const QString&, const BoxValue& value) {
        if (const QString* text = std::get_if<QString>(&value)) out.append(*text);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QStringList> CatalogBox::keys(QString suffix)
{
    auto opening = open(suffix);
    const std::shared_ptr<Box> box = co_await std::move(opening);
    auto reading = box->readKeys();
    co_return co_await std::move(reading);
}

QCoro::Task<> CatalogBox::putAll(QString suffix, TextEntries entries)
{
    // Returning before open means an empty list neither opens a box nor reaches the observer.
    if (entries.empty()) co_return;
    auto opening = open(suffix);
    const std::shared_ptr<Box> box = co_await std::move(opening);
    std::vector<Box::Entry> values;
    values.reserve(entries.size());
    for (auto& [key, text] : entries) values.emplace_back(std::move(key), BoxValue(std::move(text)));
    // Counted before the vector is moved into the write, after which its size can no longer be
    // relied on.
    const auto count = static_cast<qsizetype>(values.size());
    auto writing = box->putAll(std::move(values));
    co_await std::move(writing);
    observe(box->name(), CatalogBoxWrite::Kind::put, count);
}

QCoro::Task<> CatalogBox::deleteKeys(QString suffix, QStringList keys)
{
    if (keys.isEmpty()) co_return;
    auto opening = open(suffix);
    const std::shared_ptr<Box> box = co_await std::move(opening);
    auto removing = box->removeAll(keys);
    co_await std::move(removing);
    // The count is the number of keys asked for, whether or not each had an entry.
    observe(box->name(), CatalogBoxWrite::Kind::remove, keys.size());
}

QCoro::Task<> CatalogBox::clear(QString suffix)
{
    auto opening = open(suffix);
    const std::shared_ptr<Box> box = co_await std::move(opening);
    auto clearing = box->clear();
    co_await std::move(clearing);
    // Reported with a count of 0, as the number of removed entries is not determined.
    observe(box->name(), CatalogBoxWrite::Kind::clear, 0);
}

} // namespace tavelin
