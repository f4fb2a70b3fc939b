/*
 * Reads an account's cached movie, series and live categories out of their local boxes.
 * cachedCategories calls readKind for one kind after another and joins the lists into one result.
 * Damage is handled at two levels: an entry that raises AppError is skipped and counted, while an
 * exception from elsewhere, such as opening a box, turns the whole read into a failure with a
 * message key.
 */
#include "app/composition/cached_category_boxes.h"

#include "app/core/errors.h"
#include "app/storage/box_names.h"
#include "app/storage/local_box_opener.h"

namespace tavelin {
namespace {

const QString kTag = QStringLiteral("CachedCategoryBoxes");

} // namespace

CachedCategoryBoxes::CachedCategoryBoxes(std::shared_ptr<AppLogger> logger) : logger_(std::move(logger)) {}

QCoro::Task<std::vector<MediaCategory>> CachedCategoryBoxes::readKind(QString accountKey, QString kind)
{
    // With account key k1 and kind movie the second part is k1_movie, so each kind of an account
    // has its own box.
    const QString name = boxNameFor(QStringLiteral("cachedmediacategory"), accountKey + u'_' + kind);
    auto opener = LocalBoxOpener::shared();
    const std::shared_ptr<Box> box = co_await opener->open(name, *logger_);
    std::vector<MediaCategory> categories;
    int skipped = 0;
    const std::vector<BoxValue> values = box->values();
    for (const BoxValue& value : values) {
        const QString* text = std::get_if<QString>(&value);
        try {
            if (!text) throw AppError(QStringLiteral("not a text"));
            const json::value entry = parseJson(text->toUtf8());
            // if_contains gives null for a missing key, so an entry such as {} or a JSON array
            // ends up skipped.
            const json::value* category = entry.is_object() ? entry.get_object().if_contains("category") : nullptr;
            if (!category || !category->is_object()) throw AppError(QStringLiteral("no category object"));
            categories.push_back(MediaCategory::fromJson(category->get_object()));
        } catch (const AppError&) {
            ++skipped;
        }
    }
    if (skipped > 0) {
        // Two bad entries among ten are logged as 2 of 10, and the other eight are still returned.
        logger_->logError(QStringLiteral("Skipped ") + QString::number(skipped) + QStringLiteral(" unreadable cached ") + kind
                + QStringLiteral(" categories of ") + QString::number(values.size()),
            kTag);
    }
    co_return categories;
}

QCoro::Task<Result<CachedCategoryLists>> CachedCategoryBoxes::cachedCategories(ProviderEndpoint endpoint)
{
    const QString accountKey = endpoint.accountKey();
    try {
        CachedCategoryLists lists;
        lists.movieCategories = co_await readKind(accountKey, QStringLiteral("movie"));
        lists.seriesCategories = co_await readKind(accountKey, QStringLiteral("series"));
        lists.liveCategories = co_await readKind(accountKey, QStringLiteral("live"));
        // Reached only when all three reads went through; if the live one throws, the movie and
        // series lists already read are dropped.
        co_return Result<CachedCategoryLists>::success(std::move(lists));
    } catch (const std::exception& error) {
        logger_->logError(QStringLiteral("Category cache read failed: ") + describeException(error), kTag);
    }
    co_return Result<CachedCategoryLists>::failure(messageKey(u"error_content_load_generic"));
}

} // namespace tavelin
