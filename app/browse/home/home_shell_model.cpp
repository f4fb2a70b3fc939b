/*
 * Adapts a HomeController to the properties the home shell's QML binds to. setController connects
 * to the controller, and attach() builds the three tab models once its content exists; content and
 * tab changes are then passed on as signals. movies_ doubles as the sign of being attached, which
 * isReady(), search(), selectTab() and compactTab() go by. release() drops the connections and tab
 * models when the controller is replaced or destroyed, or when this object goes.
 */
#include "app/browse/home/home_shell_model.h"

#include "app/browse/home/desktop_tab.h"
#include "app/browse/home/home_controller.h"

#include <QQmlEngine>

namespace tavelin {

HomeShellModel::HomeShellModel(QObject* parent) : QObject(parent) {}

HomeShellModel::~HomeShellModel()
{
    release();
}

QObject* HomeShellModel::controller() const
{
    return controller_.data();
}

void HomeShellModel::setController(QObject* controller)
{
    // An object of another type becomes null here and is treated like clearing the controller.
    auto* home = qobject_cast<HomeController*>(controller);
    if (home == controller_) return;
    release();
    controller_ = home;
    Q_EMIT controllerChanged();
    if (!controller_) return;
    // The controller's providers exist once its page has started it.
    connections_.append(connect(controller_, &HomeController::started, this, &HomeShellModel::attach));
    // The tab models lean on the controller's browser models: they go first.
    connections_.append(connect(controller_, &QObject::destroyed, this, [this] {
        release();
        Q_EMIT readyChanged();
    }));
    connections_.append(connect(controller_, &HomeController::selectedTabChanged, this, [this] {
        const int tab = currentTab();
        // Compares the tab actually shown, so a new selection that still resolves to the same
        // visible tab is not announced.
        if (tab == shownTab_) return;
        shownTab_ = tab;
        Q_EMIT currentTabChanged();
    }));
    // If the controller was started before it was set, started() has already passed and will not
    // trigger this.
    if (controller_->content()) attach();
}

void HomeShellModel::attach()
{
    // Makes a second call harmless, for instance when started() arrives after setController has
    // already attached.
    if (movies_ || !controller_ || !controller_->content()) return;
    HomeController* home = controller_;
    HomeContentModel& content = *home->content();
    DesktopSearchModel& query = home->search();
    ContentBrowserScope& browsers = home->browsers();
    const ContentTabModel::Opener open = opener();
    // The three tabs share one query object, so a search typed in one applies to the others.
    movies_ = ContentTabModel::movies(browsers.movies(), content, query, open);
    series_ = ContentTabModel::series(browsers.series(), content, query, open);
    live_ = ContentTabModel::live(browsers.live(), content, query, open);
    // tabModel() hands them to QML, which would otherwise take them over.
    for (ContentTabModel* tab : {movies_.get(), series_.get(), live_.get()}) QQmlEngine::setObjectOwnership(tab, QQmlEngine::CppOwnership);
    connections_.append(connect(&content, &StateHolderBase::stateChanged, this, &HomeShellModel::onContent));
    shownTab_ = currentTab();
    // QML may have read these properties while there was nothing to show, so all of them are
    // announced again, after shownTab_ is up to date.
    Q_EMIT readyChanged();
    Q_EMIT contentChanged();
    Q_EMIT currentTabChanged();
}

ContentTabModel::Opener HomeShellModel::opener() const
{
    // The tab models keep the opener, so it holds a guarded pointer and does nothing once the
    // controller is gone.
    const QPointer<HomeController> guard(controller_);
    return [guard](const CatalogItem& item, const QString& contentType) {
        if (guard) guard->openContentDetail(item, contentType);
    };
}

void HomeShellModel::release()
{
    // Disconnected first, so nothing emitted during the resets below can call back into attach()
    // or onContent().
    for (const QMetaObject::Connection& connection : std::as_const(connections_)) disconnect(connection);
    connections_.clear();
    // The tab models follow the browser models, which go with the controller.
    compactLive_.reset();
    compactSeries_.reset();
    compactMovies_.reset();
    live_.reset();
    series_.reset();
    movies_.reset();
}

void HomeShellModel::onContent()
{
    Q_EMIT contentChanged();
    // A new snapshot can change the visible tab before the controller corrects its selection. This
    // slot and the selectedTabChanged handler both update shownTab_, so whichever runs first
    // announces the change and the other finds it equal.
    const int tab = currentTab();
    if (tab == shownTab_) return;
    shownTab_ = tab;
    Q_EMIT currentTabChanged();
}

std::optional<CatalogSnapshot> HomeShellModel::snapshot() const
{
    const HomeContentModel* content = controller_ ? controller_->content() : nullptr;
    const HomeContentLoaded* loaded = content ? content->loadedState() : nullptr;
    return loaded ? std::optional<CatalogSnapshot>(loaded->snapshot) : std::nullopt;
}

QString HomeShellModel::contentStatus() const
{
    const HomeContentModel* content = controller_ ? controller_->content() : nullptr;
    // A missing controller, or one that has not started, also reads as "initial".
    if (!content || content->state().is<HomeContentInitial>()) return QStringLiteral("initial");
    if (content->state().is<HomeContentLoading>()) return QStringLiteral("loading");
    if (content->state().is<HomeContentLoaded>()) return QStringLiteral("loaded");
    return QStringLiteral("error");
}

QString HomeShellModel::errorMessageKey() const
{
    const HomeContentModel* content = controller_ ? controller_->content() : nullptr;
    const HomeContentError* error = content ? content->state().as<HomeContentError>() : nullptr;
    return error ? error->messageKey : QString();
}

QList<int> HomeShellModel::contentTabs() const
{
    QList<int> tabs = visibleTabs(snapshot());
    // Settings is taken out by its index value, so the remaining numbers are still valid arguments
    // for selectTab and tabModel.
    tabs.removeAll(static_cast<int>(DesktopTab::settings));
    return tabs;
}

int HomeShellModel::currentTab() const
{
    const int selected = controller_ ? controller_->selectedTab() : 0;
    // Resolved against the snapshot again here, because the controller's index can briefly name a
    // tab the new catalogue no longer shows.
    return static_cast<int>(desktopTabAt(visibleTabIndex(selected, snapshot())));
}

QObject* HomeShellModel::search() const
{
    // Asking the controller creates its search model, so before attach() this answers null
    // instead.
    return controller_ && movies_ ? &controller_->search() : nullptr;
}

void HomeShellModel::selectTab(int index)
{
    if (!controller_) return;
    // Skipped before attach(), when no tab is using a query yet.
    if (movies_) controller_->search().clear();
    controller_->selectTab(index);
}

void HomeShellModel::selectFirstContentTab()
{
    const QList<int> tabs = contentTabs();
    // front() needs a non-empty list, so with no content tabs the TV channels tab is asked for.
    // With tabs {1, 2} it selects 1.
    selectTab(tabs.isEmpty() ? static_cast<int>(DesktopTab::tvChannels) : tabs.front());
}

void HomeShellModel::retry()
{
    if (controller_) controller_->retry();
}

ContentTabModel* HomeShellModel::tabModel(int index) const
{
    switch (desktopTabAt(index)) {
    case DesktopTab::movies: return movies_.get();
    case DesktopTab::series: return series_.get();
    case DesktopTab::tvChannels: return live_.get();
    case DesktopTab::settings: return nullptr;
    }
    return nullptr;
}

CompactHomeTab* HomeShellModel::compactTab(int index)
{
    // movies_ is set in attach() and dropped in release(), so the code below uses the controller
    // and its content without further checks.
    if (!movies_) return nullptr;
    HomeController& home = *controller_;
    ContentBrowserScope& browsers = home.browsers();
    const ContentTabModel::Opener open = opener();
    // Points at the member for the chosen tab. Each is filled at its first request, and later
    // calls return the same object.
    std::unique_ptr<CompactHomeTab>* slot = nullptr;
    switch (desktopTabAt(index)) {
    case DesktopTab::movies:
        slot = &compactMovies_;
        if (!*slot) *slot = CompactHomeTab::movies(browsers.movies(), *home.content(), open, systemClock());
        break;
    case DesktopTab::series:
        slot = &compactSeries_;
        if (!*slot) *slot = CompactHomeTab::series(browsers.series(), *home.content(), open, systemClock());
        break;
    case DesktopTab::tvChannels:
        slot = &compactLive_;
        if (!*slot) *slot = CompactHomeTab::live(browsers.live(), *home.content(), open, systemClock());
        break;
    case DesktopTab::settings: return nullptr;
    }
    // The unique_ptr stays the owner; QML could otherwise delete an object returned from an
    // invokable.
    QQmlEngine::setObjectOwnership(slot->get(), QQmlEngine::CppOwnership);
    return slot->get();
}

} // namespace tavelin
