/*
 * Runs the home screen from start to release. onStart builds the providers, resets and reloads the
 * user lists and starts the content load; state changes then go through onContentState, which
 * corrects the selected tab, looks for an account change and reports a refresh outcome as a snack.
 * Async work is started detached, and tasks that use the controller after a wait hold a QPointer
 * to it. browsers() needs onStart to have run, and release() ends the visit for good.
 */
#include "app/browse/home/home_controller.h"

#include "app/browse/content/favorites_page_params.h"
#include "app/browse/home/desktop_tab.h"
#include "app/browse/search/search_page_params.h"
#include "app/catalog/guide/now_next_controller.h"
#include "app/catalog/lists/category_visibility_controller.h"
#include "app/catalog/lists/continue_watching_controller.h"
#include "app/catalog/lists/stream_list_controllers.h"
#include "app/core/detached_task.h"
#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/pages/message_dialog.h"

#include <QPointer>

namespace tavelin {
namespace {

constexpr std::chrono::milliseconds kSnackDuration{4000};
// The failure snack carries a retry action and stays up twice as long as the plain one.
constexpr std::chrono::milliseconds kFailedSnackDuration{8000};
constexpr std::chrono::milliseconds kLineNoticeDuration{10000};

// Stored by the default constructor and called in onStart, so building a controller does not fetch
// these yet.
HomeController::Providers providersFromContainer()
{
    ServiceLocator& locator = ServiceLocator::instance();
    return {locator.get<HomeContentModel>(), UserListHolders::shared(), locator.get<PanelInfoController>()};
}

// Looked up when first asked, like the page's other services.
HomeSession sessionFromContainer()
{
    ServiceLocator& locator = ServiceLocator::instance();
    const std::shared_ptr<HomeSession> registered = locator.isRegistered<HomeSession>() ? locator.get<HomeSession>() : nullptr;
    // The callbacks ask the locator at each call, while the two tab URLs are copied now, since
    // their properties are declared CONSTANT.
    return {[] { return ServiceLocator::instance().get<HomeSession>()->isGuestNow(); },
        [] { ServiceLocator::instance().get<HomeSession>()->startSignOut(); }, registered ? registered->settingsTab : QUrl(),
        registered ? registered->compactSettingsTab : QUrl()};
}

// Given to the sign-in dialog and compared with its answer in askToSignIn, so both must use this
// one value.
const QString kSignIn = QStringLiteral("sign-in");

} // namespace

MessageText refreshOutcomeText(const RefreshOutcome& outcome)
{
    if (outcome.failed) return {messageKey(u"home_refresh_failed"), {}};
    // A count of 0 still tells two cases apart: changed gives "updated", otherwise "up to date". A
    // count of 3 falls through to the text with n = "3".
    if (outcome.newCount < 1) return {outcome.changed ? messageKey(u"home_refresh_updated") : messageKey(u"home_refresh_up_to_date"), {}};
    return {messageKey(u"home_refresh_new_items"), {{QStringLiteral("n"), QString::number(outcome.newCount)}}};
}

MessageText lineNoticeText(const LineNotice& notice)
{
    switch (notice.kind) {
    case LineNoticeKind::expired: return {messageKey(u"home_line_expired"), {}};
    case LineNoticeKind::expiresToday: return {messageKey(u"home_line_expires_today"), {}};
    case LineNoticeKind::expiresSoon: break;
    }
    // Only expiresSoon gets here and reads daysLeft: 1 becomes "tomorrow", 5 becomes the counted
    // text with days = "5".
    if (notice.daysLeft == 1) return {messageKey(u"home_line_expires_tomorrow"), {}};
    return {messageKey(u"home_line_expires_in"), {{QStringLiteral("days"), QString::number(notice.daysLeft)}}};
}

HomeController::HomeController(QObject* parent)
    : ScreenController(parent)
    , makeProviders_(providersFromContainer)
    , session_(sessionFromContainer())
    , listsThrottle_(kListsReloadInterval, systemClock())
{
}

// The providers function is still not called before onStart, and the clock given here is the one
// the lists' throttle measures with.
HomeController::HomeController(std::function<Providers()> providers, std::shared_ptr<Clock> clock, std::shared_ptr<AppLogger> logger,
    std::shared_ptr<NavigationService> navigation, std::shared_ptr<DialogService> dialogs, HomeSession session, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent)
    , makeProviders_(std::move(providers))
    , session_(std::move(session))
    , listsThrottle_(kListsReloadInterval, std::move(clock))
{
}

HomeController::~HomeController()
{
    // Covers a controller destroyed without onClose or onStop; after either of them this call does
    // nothing.
    release();
}

void HomeController::onStart()
{
    ScreenController::onStart();
    if (!providers_) providers_ = makeProviders_();
    // Connected before load() starts, so a state set during that call is not missed.
    contentSubscription_ = connect(providers_->content.get(), &StateHolderBase::stateChanged, this, &HomeController::onContentState);
    resetAccountLists();
    startDetached(providers_->content->load());
    // The content may be loaded already, with no state change to follow, so the tab and account
    // checks are made here as well.
    if (const HomeContentLoaded* loaded = providers_->content->loadedState()) {
        // The pointer leads into the model's own state, and the calls below can emit signals, so
        // they work on a copy.
        const HomeContentLoaded shown = *loaded;
        keepTabValid(shown);
        checkAccountChange(shown);
    }
    // Comes last because listeners such as HomeShellModel::attach ask for content(), browsers()
    // and search() at once.
    Q_EMIT started();
}

void HomeController::onResume()
{
    if (!providers_ || released_) return;
    // With the 30 s interval, coming back 12 s after the last reload does nothing, while coming
    // back after 40 s reloads.
    if (providers_->content->loadedState() && listsThrottle_.isDue()) reloadLists();
}

void HomeController::onClose()
{
    release();
}

void HomeController::onStop()
{
    release();
    ScreenController::onStop();
}

// Reached from onClose, onStop and the destructor; the first call does the work. Nothing sets
// released_ back, so a controller serves a single visit.
void HomeController::release()
{
    if (released_) return;
    released_ = true;
    // Disconnected before the models close, so a state change made by closing does not come back
    // to onContentState.
    disconnect(contentSubscription_);
    if (search_) search_->close();
    // The browser scope was built over the content model, so it closes before that model does.
    if (browsers_) browsers_->close();
    // The route's content goes with the route.
    if (providers_) providers_->content->close();
}

ContentBrowserScope& HomeController::browsers()
{
    if (!providers_) throw StateError(QStringLiteral("The home content is available once the home page has started"));
    // Built at the first call and then kept. release() closes the scope without destroying it, so
    // the returned reference holds as long as the controller.
    if (!browsers_) {
        const UserListHolders& lists = providers_->lists;
        browsers_ = std::make_unique<ContentBrowserScope>(
            ContentBrowserSources{providers_->content, lists.favorites, lists.watchLater, lists.continueWatching, lists.categoryVisibility});
    }
    return *browsers_;
}

DesktopSearchModel& HomeController::search()
{
    if (!search_) search_ = std::make_unique<DesktopSearchModel>();
    return *search_;
}

void HomeController::resetAccountLists()
{
    // Every home route starts with clean lists: the account may have changed.
    const UserListHolders& lists = providers_->lists;
    // All five are reset before the first reload starts. nowNext gets no load here, unlike the
    // other four.
    lists.favorites->reset();
    lists.watchLater->reset();
    lists.continueWatching->reset();
    lists.categoryVisibility->reset();
    lists.nowNext->reset();
    // Counts the loads below as a reload, so an onResume shortly after the start does not repeat
    // them.
    listsThrottle_.markNow();
    startDetached(lists.favorites->reload());
    startDetached(lists.watchLater->reload());
    startDetached(lists.continueWatching->reload());
    startDetached(lists.categoryVisibility->load());
}

void HomeController::reloadLists()
{
    // Marked for refreshes as well as resumes: a refresh 10 s after the start moves the next
    // resume reload to 40 s. The lists are not reset first, and category visibility is left alone.
    listsThrottle_.markNow();
    const UserListHolders& lists = providers_->lists;
    startDetached(lists.favorites->reload());
    startDetached(lists.watchLater->reload());
    startDetached(lists.continueWatching->reload());
}

void HomeController::onContentState()
{
    if (released_) return;
    const HomeContentLoaded* current = providers_->content->loadedState();
    if (!current) return;
    const HomeContentLoaded loaded = *current;
    keepTabValid(loaded);
    checkAccountChange(loaded);
    // A later state change can still carry the outcome already reported; the comparison keeps it
    // from reloading the lists and showing the snack again.
    if (!loaded.outcome || loaded.outcome == lastShownOutcome_) return;
    lastShownOutcome_ = loaded.outcome;
    reloadLists();
    // The lists reload even when the page is not mounted; only the snack needs it. The outcome is
    // already recorded, so it is not shown later either.
    if (!isMounted()) return;
    if (loaded.outcome->failed) {
        showSnack(HomeSnack{refreshOutcomeText(*loaded.outcome), kFailedSnackDuration, messageKey(u"button_retry"), [this] { refreshCatalogNow(); }});
    } else {
        showSnack(HomeSnack{refreshOutcomeText(*loaded.outcome), kSnackDuration, QString(), {}});
    }
}

void HomeController::keepTabValid(const HomeContentLoaded& loaded)
{
    // The visible tabs depend on the snapshot, so a new catalogue can take away the tab that was
    // selected.
    setSelectedTab(visibleTabIndex(selectedTab_, loaded.snapshot));
}

void HomeController::checkAccountChange(const HomeContentLoaded& loaded)
{
    const QString key = loaded.account.endpoint().accountKey();
    const bool refreshedOk = loaded.outcome && !loaded.outcome->failed;
    // lastAccountKey_ starts unset and equals no key, so the first loaded state passes. After that
    // the same key passes only with a successful refresh outcome, which is also handed on as
    // force.
    if (key == lastAccountKey_ && !refreshedOk) return;
    lastAccountKey_ = key;
    startDetached(showLineNoticeIfDue(loaded.account.endpoint(), refreshedOk));
}

// The endpoint is taken by value because the caller's copy of the state is gone while this task
// waits.
QCoro::Task<> HomeController::showLineNoticeIfDue(ProviderEndpoint endpoint, bool force)
{
    const QPointer<HomeController> self(this);
    // This copy keeps the panel info alive over both waits, even if the controller is destroyed
    // meanwhile. After the first wait the controller may be reached only through self.
    const std::shared_ptr<PanelInfoController> panelInfo = providers_->panelInfo;
    auto loading = panelInfo->load(endpoint, force);
    co_await std::move(loading);
    auto asking = panelInfo->lineNoticeFor(endpoint);
    const std::optional<LineNotice> notice = co_await std::move(asking);
    if (!notice || !self || !self->isMounted()) co_return;
    self->showSnack(HomeSnack{lineNoticeText(*notice), kLineNoticeDuration, QString(), {}});
}

void HomeController::showSnack(HomeSnack snack)
{
    // The action stays here, since the signal carries only its label key; the page runs it through
    // runSnackAction. Each new snack replaces the one before, with its action.
    lastSnack_ = snack;
    Q_EMIT snackRequested(snack.text.key, snack.text.arguments, static_cast<int>(snack.duration.count()), snack.actionLabelKey);
}

void HomeController::runSnackAction()
{
    if (lastSnack_ && lastSnack_->action) lastSnack_->action();
}

void HomeController::setSelectedTab(int index)
{
    if (index == selectedTab_) return;
    // Stored before the signal, so listeners that read selectedTab() get the new index.
    selectedTab_ = index;
    Q_EMIT selectedTabChanged();
}

std::optional<CatalogSnapshot> HomeController::loadedSnapshot() const
{
    const HomeContentLoaded* loaded = providers_ ? providers_->content->loadedState() : nullptr;
    return loaded ? std::optional<CatalogSnapshot>(loaded->snapshot) : std::nullopt;
}

void HomeController::selectTab(int index)
{
    setSelectedTab(visibleTabIndex(index, loadedSnapshot()));
    // Runs even when the index stays the same, so pressing the current tab also gives the list a
    // chance to refresh.
    if (providers_) startDetached(providers_->lists.continueWatching->refreshIfStale());
}

void HomeController::openContentDetail(const CatalogItem& item, const QString& contentType)
{
    // The snapshot may be absent here and is passed on as it is, while openFavorites and
    // openSearch give up without one.
    ContentDetailParams params{item, contentType, {}, loadedSnapshot()};
    startDetached(navigation().push(QStringLiteral("content-detail"), QVariant::fromValue(params)));
}

void HomeController::openFavorites()
{
    const std::optional<CatalogSnapshot> snapshot = loadedSnapshot();
    // A snapshot exists only if providers_ is set, which is why the next line uses them unchecked.
    if (!snapshot) return;
    startDetached(providers_->lists.favorites->refreshIfStale());
    startDetached(navigation().push(QStringLiteral("favorites"), QVariant::fromValue(FavoritesPageParams{*snapshot})));
}

void HomeController::openSearch()
{
    const std::optional<CatalogSnapshot> snapshot = loadedSnapshot();
    if (!snapshot) return;
    startDetached(navigation().push(QStringLiteral("search"), QVariant::fromValue(SearchPageParams{selectedTab_, *snapshot})));
}

void HomeController::refreshCatalogNow()
{
    // The content model is closed after release(), so a late call from the page or a snack's retry
    // is dropped.
    if (providers_ && !released_) startDetached(providers_->content->refresh());
}

void HomeController::retry()
{
    if (providers_ && !released_) startDetached(providers_->content->retry());
}

void HomeController::showMessage(const QString& key)
{
    showSnack(HomeSnack{MessageText{key, {}}, kSnackDuration, QString(), {}});
}

bool HomeController::isGuestNow() const
{
    // A session without this function counts as not a guest.
    return session_.isGuestNow && session_.isGuestNow();
}

bool HomeController::requireSignedInUser()
{
    if (!isGuestNow()) return true;
    // The dialog is still open when false is returned. The caller drops its action, and signing in
    // does not resume it.
    startDetached(askToSignIn());
    return false;
}

QCoro::Task<> HomeController::askToSignIn()
{
    const QPointer<HomeController> self(this);
    const QVariantMap properties = confirmationDialogProperties(QStringLiteral("signInRequiredDialog"), messageKey(u"guest_sign_in_required_title"),
        messageKey(u"guest_sign_in_required_desc"), messageKey(u"button_sign_in_or_register"), kSignIn);
    auto asking = dialogs().showTintedDialog(messageDialogComponent(), properties);
    const std::optional<QVariant> answer = co_await std::move(asking);
    // No answer, or a different one, leaves the user on the page; self is empty if the controller
    // went while the dialog was open.
    if (self && answer && answer->toString() == kSignIn) self->goToLogin();
}

void HomeController::openGuarded(const QString& route)
{
    // For a guest nothing is pushed and the sign-in dialog opens instead.
    if (requireSignedInUser()) startDetached(navigation().push(route));
}

void HomeController::openDeleteAccount()
{
    openGuarded(QStringLiteral("delete-account"));
}

void HomeController::openApproveTvLogin()
{
    openGuarded(QStringLiteral("approve-tv-login"));
}

void HomeController::openChangePassword()
{
    openGuarded(QStringLiteral("change-password"));
}

void HomeController::openSupportFromSettings()
{
    openGuarded(QStringLiteral("support"));
}

void HomeController::openCategoryVisibility()
{
    // Pushed without the guest check, as is the accounts page.
    startDetached(navigation().push(QStringLiteral("category-visibility")));
}

void HomeController::openAccountManagement()
{
    startDetached(navigation().push(QStringLiteral("account-management")));
}

bool HomeController::offersRoute(const QString& route) const
{
    return navigation().hasRoute(route);
}

void HomeController::showLogoutConfirmation()
{
    startDetached(showLogoutConfirmationTask());
}

QCoro::Task<> HomeController::showLogoutConfirmationTask()
{
    const QPointer<HomeController> self(this);
    // The title key serves as the button label too. No answer value is passed, unlike in
    // askToSignIn, and the answer is read as a bool.
    const QVariantMap properties = confirmationDialogProperties(
        QStringLiteral("logoutDialog"), messageKey(u"dialog_logout_title"), messageKey(u"dialog_logout_description"), messageKey(u"dialog_logout_title"));
    auto asking = dialogs().showTintedDialog(messageDialogComponent(), properties);
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (self && answer && answer->toBool()) self->signOutAndShowLogin();
}

void HomeController::signOutAndShowLogin()
{
    if (session_.startSignOut) session_.startSignOut();
    // Login is shown even if the session has no sign-out function.
    goToLogin();
}

void HomeController::goToLogin()
{
    startDetached(navigation().goAsRoot(QStringLiteral("login")));
}

} // namespace tavelin
