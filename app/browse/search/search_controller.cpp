/*
 * Turns the text of one field into results, chips and sections for the view. setFieldText()
 * updates the field and, between onStart() and release(), the trimmed query as well; the debouncer
 * then runs the search, and a second, longer timer reports usage. The index is built at the first
 * search from the route's snapshot and the category visibility. body(), chips() and sections() are
 * computed on every read from the query, results, scope and recent terms. Closing, stopping and
 * destruction all lead to release(), which takes effect once.
 */
#include "app/browse/search/search_controller.h"

#include "app/browse/search/search_view.h"

#include "app/core/detached_task.h"
#include "app/core/service_locator.h"
#include "app/kit/navigation/navigation_service.h"

namespace tavelin {
namespace {

// The controller is looked up when the function is called, so index() gets the visibility of the
// moment it builds, not of construction.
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
    followView();
}

// The scheduler parameter is moved into scheduler_, which is declared before debouncer_. The
// debouncer is therefore given the member, already set, and not the emptied parameter.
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
    followView();
}

SearchController::~SearchController()
{
    release();
}

void SearchController::onStart()
{
    ScreenController::onStart();
    // Until this is set, setFieldText() changes the field but starts neither a search nor a usage
    // timer.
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

void SearchController::followView()
{
    // body, chips and sections share viewChanged as their notifier, so every signal for a value
    // they read has to be forwarded here. A new input to one of them needs its signal in this
    // list, or the view keeps the old value.
    for (const auto change : {&SearchController::queryChanged, &SearchController::resultsChanged, &SearchController::scopeChanged,
             &SearchController::recentTermsChanged}) {
        connect(this, change, this, &SearchController::viewChanged);
    }
}

QString SearchController::body() const
{
    switch (searchBodyOf(query_, results_, !recentTerms().isEmpty())) {
    case SearchBody::start: return QStringLiteral("start");
    case SearchBody::recent: return QStringLiteral("recent");
    case SearchBody::noResults: return QStringLiteral("noResults");
    case SearchBody::results: break;
    }
    return QStringLiteral("results");
}

QVariantList SearchController::chips() const
{
    QVariantList chips;
    for (const SearchChip& chip : searchChips(results_)) {
        // The selected flag is worked out here from scope_, so changing the scope refreshes the
        // chips without a new search.
        chips.append(QVariantMap{{QStringLiteral("scope"), static_cast<int>(chip.scope)}, {QStringLiteral("labelKey"), chip.labelKey},
            {QStringLiteral("count"), chip.count}, {QStringLiteral("selected"), chip.scope == scope_}});
    }
    return chips;
}

QVariantList SearchController::sections() const
{
    QVariantList sections;
    for (const SearchSectionView& section : searchSections(results_, scope_, sectionOrder())) {
        QVariantList tiles;
        for (const SearchTile& tile : section.tiles) {
            tiles.append(QVariantMap{{QStringLiteral("title"), tile.title}, {QStringLiteral("artworkUrl"), tile.artworkUrl},
                {QStringLiteral("kindIcon"), tile.kindIcon}, {QStringLiteral("logo"), tile.logo}, {QStringLiteral("index"), tile.index}});
        }
        sections.append(QVariantMap{{QStringLiteral("scope"), static_cast<int>(section.scope)}, {QStringLiteral("labelKey"), section.labelKey},
            {QStringLiteral("count"), section.count}, {QStringLiteral("showAll"), section.showAll}, {QStringLiteral("tiles"), tiles}});
    }
    return sections;
}

void SearchController::openResultAt(int scope, int index)
{
    const auto at = [index](const auto& items) -> std::optional<CatalogItem> {
        // A place outside the list gives nothing, so a tap that arrives after the results have
        // shrunk opens no item.
        if (index < 0 || index >= items.size()) return std::nullopt;
        return CatalogItem(items[index]);
    };
    std::optional<CatalogItem> item;
    switch (static_cast<SearchScope>(scope)) {
    case SearchScope::movies: item = at(results_.movies); break;
    case SearchScope::series: item = at(results_.series); break;
    case SearchScope::channels: item = at(results_.channels); break;
    // This scope names no single list, so an index into it has no meaning and nothing is opened.
    case SearchScope::all: break;
    }
    if (item) openResult(*item);
}

void SearchController::release()
{
    if (released_) return;
    released_ = true;
    // Whatever was still waiting (results, the usage event) is dropped.
    debouncer_.cancel();
    analyticsTimer_.reset();
    recent_->dispose();
    // Text set after this point changes the field but can no longer start the timers cancelled
    // above.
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
    // Without route arguments the first tab is assumed, which gives movies, series, channels.
    return searchSectionOrder(page ? page->initialTabIndex : 0);
}

void SearchController::setFieldText(const QString& text, int cursorPosition)
{
    // A negative position means the end of the text: "news" with -1 puts the cursor at 4.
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
    // The query follows at once while the results wait for the pause, so until then body() sees
    // the new query with the previous results. Adding a space after "dune" leaves the query as it
    // is and emits nothing.
    if (text != query_) {
        query_ = text;
        Q_EMIT queryChanged();
    }
    if (!text.isEmpty()) {
        debouncer_.run([this, text] { setResults(index().search(text)); });
    } else {
        // A search still waiting would bring results back for text that is gone, so it is
        // cancelled before the results are emptied.
        debouncer_.cancel();
        setResults(SearchResults());
    }
    scheduleSearchAnalytics(text.toLower());
}

void SearchController::scheduleSearchAnalytics(const QString& lowerQuery)
{
    // Any earlier event still waiting is dropped first, even when the new text is too short to be
    // logged.
    analyticsTimer_.reset();
    if (lowerQuery.size() < 2 || lowerQuery == lastLoggedQuery_) return;
    analyticsTimer_ = scheduler_->singleShot(kAnalyticsPause, [this, lowerQuery] {
        // Remembered when the event is sent, not when it is scheduled, so a query abandoned before
        // the pause can still be logged later. The comparison uses lower case: "Dune" followed by
        // "DUNE" is logged once.
        lastLoggedQuery_ = lowerQuery;
        startDetached(analytics_->logEvent(QStringLiteral("search"), AnalyticsParams{{QStringLiteral("query_length"), lowerQuery.size()}}));
    });
}

void SearchController::setResults(SearchResults results)
{
    // Equal results keep the current lists and emit nothing, so the view does not reread its
    // sections.
    if (results == results_) return;
    results_ = std::move(results);
    Q_EMIT resultsChanged();
}

const SearchIndex& SearchController::index()
{
    // Built on first use and then kept as long as the controller. Without route arguments the
    // snapshot is a default one.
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
    // Goes the same way as typing, so the results appear after the usual delay while the term is
    // recorded at once.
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
    // The detail screen gets the snapshot this search ran on, or none when the route had no
    // arguments.
    ContentDetailParams detail{item, contentTypeOf(item), {}, page ? std::optional<CatalogSnapshot>(page->snapshot) : std::nullopt};
    startDetached(navigation().push(QStringLiteral("content-detail"), QVariant::fromValue(detail)));
}

} // namespace tavelin
