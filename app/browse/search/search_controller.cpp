#include "app/browse/search/search_controller.h"

#include "app/core/detached_task.h"
#include "app/core/service_locator.h"
#include "app/kit/navigation/navigation_service.h"

namespace tavelin {
namespace {

std::function<CategoryVisibilityState()> visibilityFromContainer()
{
    return [] { return ServiceLocator::instance().get<CategoryVisibilityController>()->state(); };
}

} // namespace

SearchController::SearchController(QObject* parent)
    : ScreenController(parent)
    , analytics_(ServiceLocator::instance().get<AnalyticsService>())
    , recent_(RecentSearchesController::create())
    , visibility_(visibilityFromContainer())
    , scheduler_(systemScheduler())
    , debouncer_(Debouncer::kSearchDelay, scheduler_)
{
    termsConnection_ = connect(recent_.get(), &RecentSearchesController::termsChanged, this, &SearchController::recentTermsChanged);
}

SearchController::SearchController(std::shared_ptr<AnalyticsService> analytics, std::shared_ptr<RecentSearchesController> recent,
    std::function<CategoryVisibilityState()> visibility, std::shared_ptr<Scheduler> scheduler, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent)
    , analytics_(std::move(analytics))
    , recent_(std::move(recent))
    , visibility_(std::move(visibility))
    , scheduler_(std::move(scheduler))
    , debouncer_(Debouncer::kSearchDelay, scheduler_)
{
    termsConnection_ = connect(recent_.get(), &RecentSearchesController::termsChanged, this, &SearchController::recentTermsChanged);
}

SearchController::~SearchController()
{
    release();
}

void SearchController::onStart()
{
    ScreenController::onStart();
    listening_ = true;
    startDetached(recent_->load());
}

void SearchController::onClose()
{
    release();
}

void SearchController::onStop()
{
    release();
    ScreenController::onStop();
}

void SearchController::release()
{
    if (released_) return;
    released_ = true;
    // Whatever was still waiting (results, the usage event) is dropped.
    debouncer_.cancel();
    analyticsTimer_.reset();
    recent_->dispose();
    listening_ = false;
    disconnect(termsConnection_);
}

std::optional<SearchPageParams> SearchController::pageParams() const
{
    if (!params().canConvert<SearchPageParams>()) return std::nullopt;
    return params().value<SearchPageParams>();
}

std::vector<SearchScope> SearchController::sectionOrder() const
{
    const auto page = pageParams();
    return searchSectionOrder(page ? page->initialTabIndex : 0);
}

void SearchController::setFieldText(const QString& text, int cursorPosition)
{
    const int cursor = cursorPosition < 0 ? static_cast<int>(text.size()) : cursorPosition;
    if (text == fieldText_ && cursor == cursorPosition_) return;
    fieldText_ = text;
    cursorPosition_ = cursor;
    Q_EMIT fieldChanged();
    if (listening_) onQueryTextChanged();
}

void SearchController::onQueryTextChanged()
{
    const QString text = fieldText_.trimmed();
    if (text != query_) {
        query_ = text;
        Q_EMIT queryChanged();
    }
    if (!text.isEmpty()) {
        debouncer_.run([this, text] { setResults(index().search(text)); });
    } else {
        debouncer_.cancel();
        setResults(SearchResults());
    }
    scheduleSearchAnalytics(text.toLower());
}

void SearchController::scheduleSearchAnalytics(const QString& lowerQuery)
{
    analyticsTimer_.reset();
    if (lowerQuery.size() < 2 || lowerQuery == lastLoggedQuery_) return;
    analyticsTimer_ = scheduler_->singleShot(kAnalyticsPause, [this, lowerQuery] {
        lastLoggedQuery_ = lowerQuery;
        startDetached(analytics_->logEvent(QStringLiteral("search"), AnalyticsParams{{QStringLiteral("query_length"), lowerQuery.size()}}));
    });
}

void SearchController::setResults(SearchResults results)
{
    if (results == results_) return;
    results_ = std::move(results);
    Q_EMIT resultsChanged();
}

const SearchIndex& SearchController::index()
{
    if (!index_) {
        const auto page = pageParams();
        index_ = SearchIndex::build(page ? page->snapshot : CatalogSnapshot(), visibility_());
    }
    return *index_;
}

void SearchController::setScope(SearchScope scope)
{
    if (scope == scope_) return;
    scope_ = scope;
    Q_EMIT scopeChanged();
}

void SearchController::recordQuery()
{
    startDetached(recent_->add(query_));
}

void SearchController::pickRecentTerm(const QString& term)
{
    setFieldText(term, static_cast<int>(term.size()));
    startDetached(recent_->add(term));
}

void SearchController::clearRecentTerms()
{
    startDetached(recent_->clear());
}

void SearchController::openResult(const CatalogItem& item)
{
    recordQuery();
    const auto page = pageParams();
    ContentDetailParams detail{item, contentTypeOf(item), {}, page ? std::optional<CatalogSnapshot>(page->snapshot) : std::nullopt};
    startDetached(navigation().push(QStringLiteral("content-detail"), QVariant::fromValue(detail)));
}

} // namespace tavelin
