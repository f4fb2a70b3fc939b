#pragma once

#include "app/browse/detail/content_detail_params.h"
#include "app/browse/search/debouncer.h"
#include "app/browse/search/recent_searches_controller.h"
#include "app/browse/search/search_index.h"
#include "app/browse/search/search_page_params.h"
#include "app/catalog/lists/category_visibility_controller.h"
#include "app/kit/pages/screen_controller.h"
#include "app/kit/telemetry/analytics_service.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

// The screen of the route "search": one account's whole catalogue searched
// at once, movies, series and channels each in a section. The results
// follow 200 ms after typing pauses; a usage event follows a pause of 1.2 s.
class SearchController : public ScreenController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screen controllers come from their route")
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY fieldChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(int scope READ scopeIndex NOTIFY scopeChanged)
    Q_PROPERTY(QStringList recentTerms READ recentTerms NOTIFY recentTermsChanged)
    // What the body shows: "start", "recent", "noResults" or "results".
    Q_PROPERTY(QString body READ body NOTIFY viewChanged)
    // {scope, labelKey, count, selected} per chip.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY viewChanged)
    // {scope, labelKey, count, showAll, tiles: [{title, artworkUrl, kindIcon, logo, index}]} per section.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY viewChanged)

public:
    static inline const QString kRoute = QStringLiteral("search");
    static constexpr Milliseconds kAnalyticsPause{1200};

    // Takes its services from the container.
    explicit SearchController(QObject* parent = nullptr);
    SearchController(std::shared_ptr<AnalyticsService> analytics, std::shared_ptr<RecentSearchesController> recent,
        std::function<CategoryVisibilityState()> visibility, std::shared_ptr<Scheduler> scheduler, std::shared_ptr<AppLogger> logger,
        std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);
    ~SearchController() override;

    void onStart() override;
    void onClose() override;
    void onStop() override;

    // The field's value: typing, clearing and picked terms all come here.
    Q_INVOKABLE void setFieldText(const QString& text, int cursorPosition = -1);
    Q_INVOKABLE void clearField() { setFieldText(QString(), 0); }
    Q_INVOKABLE void setScope(int scope) { setScope(static_cast<SearchScope>(scope)); }
    void setScope(SearchScope scope);
    // Enter: the query becomes a recent term.
    Q_INVOKABLE void recordQuery();
    Q_INVOKABLE void pickRecentTerm(const QString& term);
    Q_INVOKABLE void clearRecentTerms();
    // Opens the item's detail screen, recording the query on the way.
    void openResult(const CatalogItem& item);
    // The same for a result tile: its section's scope and its place there.
    Q_INVOKABLE void openResultAt(int scope, int index);

    const QString& fieldText() const { return fieldText_; }
    const QString& query() const { return query_; }
    const SearchResults& results() const { return results_; }
    SearchScope scope() const { return scope_; }
    int scopeIndex() const { return static_cast<int>(scope_); }
    QStringList recentTerms() const { return recent_->terms(); }
    // The route's arguments; none when the route was opened without them.
    std::optional<SearchPageParams> pageParams() const;
    std::vector<SearchScope> sectionOrder() const;
    QString body() const;
    QVariantList chips() const;
    QVariantList sections() const;

Q_SIGNALS:
    void fieldChanged();
    void queryChanged();
    void resultsChanged();
    void scopeChanged();
    void recentTermsChanged();
    void viewChanged();

private:
    void onQueryTextChanged();
    void scheduleSearchAnalytics(const QString& lowerQuery);
    void setResults(SearchResults results);
    const SearchIndex& index();
    void release();
    void followView();

    std::shared_ptr<AnalyticsService> analytics_;
    std::shared_ptr<RecentSearchesController> recent_;
    std::function<CategoryVisibilityState()> visibility_;
    std::shared_ptr<Scheduler> scheduler_;
    Debouncer debouncer_;
    QString fieldText_;
    int cursorPosition_ = 0;
    QString query_;
    SearchResults results_;
    SearchScope scope_ = SearchScope::all;
    std::optional<SearchIndex> index_;
    std::unique_ptr<TimerHandle> analyticsTimer_;
    QString lastLoggedQuery_;
    bool listening_ = false;
    bool released_ = false;
    QMetaObject::Connection termsConnection_;
};

} // namespace tavelin
