/*
 * Holds the list of terms in memory and replaces it with whatever list a use case returns. load(),
 * add() and clear() share one shape: call the use case, await its result, hand it to show().
 * show() alone changes the terms and emits the signal.
 */
#include "app/browse/search/recent_searches_controller.h"

#include "app/catalog/search/recent_searches_use_cases.h"
#include "app/core/service_locator.h"

namespace tavelin {

std::shared_ptr<RecentSearchesController> RecentSearchesController::create()
{
    ServiceLocator& locator = ServiceLocator::instance();
    std::shared_ptr<LoadTerms> load = locator.get<GetRecentSearches>();
    std::shared_ptr<RecordTerm> record = locator.get<RecordRecentSearch>();
    std::shared_ptr<ClearTerms> clear = locator.get<ClearRecentSearches>();
    return std::make_shared<RecentSearchesController>(std::move(load), std::move(record), std::move(clear));
}

RecentSearchesController::RecentSearchesController(
    std::shared_ptr<LoadTerms> load, std::shared_ptr<RecordTerm> record, std::shared_ptr<ClearTerms> clear, QObject* parent)
    : QObject(parent), load_(std::move(load)), record_(std::move(record)), clear_(std::move(clear))
{
}

QCoro::Task<> RecentSearchesController::load()
{
    // The owner may let go while the use case is running; this copy in the coroutine keeps the
    // object alive until show() has returned. It requires that the object is already held by a
    // shared_ptr, as create() arranges.
    const auto self = shared_from_this();
    auto loading = load_->call();
    const Result<QStringList> result = co_await std::move(loading);
    show(result);
}

QCoro::Task<> RecentSearchesController::add(QString term)
{
    const auto self = shared_from_this();
    const QString trimmed = term.trimmed();
    // The length is taken after trimming, so " a " counts as one character and is dropped.
    if (trimmed.size() < 2) co_return;
    auto recording = record_->call(trimmed);
    const Result<QStringList> result = co_await std::move(recording);
    show(result);
}

QCoro::Task<> RecentSearchesController::clear()
{
    const auto self = shared_from_this();
    auto clearing = clear_->call();
    const Result<QStringList> result = co_await std::move(clearing);
    show(result);
}

void RecentSearchesController::dispose()
{
    disposed_ = true;
}

void RecentSearchesController::show(const Result<QStringList>& result)
{
    // Checked after the wait, because dispose() may have been called while the use case was
    // running.
    if (disposed_ || !result.isSuccess()) return;
    if (*result.value() == terms_) return;
    terms_ = *result.value();
    Q_EMIT termsChanged();
}

} // namespace tavelin
