/*
 * Runs the settings page steered with a remote: it collects the player settings, the consent, the
 * locale, the guest flag and an optional home content into one DpadSettingsInputs, from which
 * dpadSettingsRows() builds the list. Changes in these sources leave as rowsChanged, changes of
 * the profile as profileChanged, and select() turns a focus id back into the action of its row.
 * onStart() must run first, because it creates the consent and profile controllers that select()
 * and the header texts rely on. release() cuts the connections and closes both controllers, from
 * onStop() as well as from the destructor. The route entries and the yes/no dialog used by the
 * sign-out question are built here too.
 */
#include "app/settings/tv/tv_settings_screen.h"

#include "app/browse/home/home_content_model.h"
#include "app/browse/home/home_controller.h"
#include "app/core/detached_task.h"
#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/kit/localization/localization.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/telemetry/analytics_consent_controller.h"
#include "app/player/settings/player_settings_controller.h"
#include "app/settings/desktop_settings_controller.h"

namespace tavelin {
namespace {

// Player settings and translator are looked up at once, while the lambdas go to the container when
// they are called. The consent controller and HomeSession are therefore not requested here before
// onStart() or a confirmed sign-out needs them.
TvSettingsScreen::Services servicesFromContainer()
{
    ServiceLocator& locator = ServiceLocator::instance();
    return {locator.get<PlayerSettingsController>(), [] { return ServiceLocator::instance().get<AnalyticsConsentController>(); },
        createDesktopSettingsController, [] { return ServiceLocator::instance().get<HomeSession>()->isGuestNow(); },
        [] { ServiceLocator::instance().get<HomeSession>()->startSignOut(); }, locator.get<Translator>()};
}

// Errors of the store reach the program's error reporting through the tracker.
QCoro::Task<> loadConsent(std::shared_ptr<AnalyticsConsentController> consent)
{
    // The coroutine owns its shared pointer by value, so the controller outlives the wait even if
    // the page is gone by then.
    co_await consent->load();
}

QCoro::Task<> switchConsent(std::shared_ptr<AnalyticsConsentController> consent, bool enabled)
{
    (void)co_await consent->setEnabled(enabled);
}

QCoro::Task<> flipLightMode(std::shared_ptr<PlayerSettingsController> settings)
{
    // Works on one copied state, so the flipped flag and the values carried along belong together:
    // lightMode false is sent as true, and true as false.
    const PlayerSettings current = settings->state();
    co_await settings->update(current.copyWith(std::nullopt, !current.lightMode));
}

// The content must not be null, since it is dereferenced without a test; a refresh row belongs
// only in a list built with hasHomeContent set.
QCoro::Task<> refreshContent(std::shared_ptr<HomeContentModel> content)
{
    co_await content->refresh();
}

} // namespace

TvSettingsScreen::TvSettingsScreen(QObject* parent) : ScreenController(parent), services_(servicesFromContainer()) {}

// Takes the services as given instead of calling servicesFromContainer(). onStart() calls
// makeConsent and makeProfile unchecked, so both must be set; isGuestNow and startSignOut may be
// empty.
TvSettingsScreen::TvSettingsScreen(Services services, std::shared_ptr<AppLogger> logger, std::shared_ptr<NavigationService> navigation,
    std::shared_ptr<DialogService> dialogs, QObject* parent)
    : ScreenController(std::move(logger), std::move(navigation), std::move(dialogs), parent), services_(std::move(services))
{
}

TvSettingsScreen::~TvSettingsScreen()
{
    // Covers a page destroyed without onStop(). After an onStop() the connection list is already
    // empty, but both controllers get close() a second time, so close() has to tolerate that.
    release();
}

void TvSettingsScreen::onStart()
{
    ScreenController::onStart();
    // With other parameters, or none, content_ stays null and the page runs without home content.
    if (params().canConvert<TvSettingsArgs>()) content_ = params().value<TvSettingsArgs>().content;
    // Read once, as the page is built.
    guest_ = services_.isGuestNow && services_.isGuestNow();
    consent_ = services_.makeConsent();
    profile_ = services_.makeProfile();
    // Each connection is recorded so that release() can cut it before the controllers are closed.
    // A new signal source added here has to be appended too.
    connections_.append(connect(consent_.get(), &StateHolderBase::stateChanged, this, &TvSettingsScreen::rowsChanged));
    connections_.append(connect(services_.playerSettings.get(), &StateHolderBase::stateChanged, this, &TvSettingsScreen::rowsChanged));
    connections_.append(connect(services_.translator.get(), &Translator::localeChanged, this, &TvSettingsScreen::rowsChanged));
    connections_.append(connect(profile_.get(), &StateHolderBase::stateChanged, this, &TvSettingsScreen::profileChanged));
    if (content_) connections_.append(connect(content_.get(), &StateHolderBase::stateChanged, this, &TvSettingsScreen::followContent));
    // Picks up a refresh that was already running when the page opened; stateChanged reports later
    // changes only.
    followContent();
    // Started after the connections exist, so that a state change caused by the load reaches
    // rowsChanged.
    tasks_.start(loadConsent(consent_));
    // Bindings may have read the properties before the start, when consent_, profile_ and content_
    // were still null, so both groups are announced once.
    Q_EMIT rowsChanged();
    Q_EMIT profileChanged();
}

void TvSettingsScreen::onStop()
{
    release();
    ScreenController::onStop();
}

void TvSettingsScreen::release()
{
    // Disconnecting comes before close(), so a state change during closing cannot signal into a
    // page that is stopping or being destroyed. The two pointers stay set, and the getters keep
    // reading through them afterwards.
    for (const QMetaObject::Connection& connection : std::as_const(connections_)) disconnect(connection);
    connections_.clear();
    if (consent_) consent_->close();
    if (profile_) profile_->close();
}

void TvSettingsScreen::followContent()
{
    // Only a change of the refreshing flag rebuilds the row.
    const HomeContentLoaded* loaded = content_ ? content_->loadedState() : nullptr;
    // No content and content that is not loaded both count as not refreshing.
    const bool refreshing = loaded && loaded->refreshing;
    // The content also signals for other changes. If refreshing goes false, true, true, false,
    // rowsChanged is emitted twice: at the first true and at the last false.
    if (refreshing == refreshing_) return;
    refreshing_ = refreshing;
    Q_EMIT rowsChanged();
}

bool TvSettingsScreen::lightMode() const
{
    return services_.playerSettings->state().lightMode;
}

// Answers true until onStart() has created the controller, then whatever state it holds.
bool TvSettingsScreen::analyticsConsent() const
{
    return consent_ ? consent_->state() : true;
}

QString TvSettingsScreen::languageName() const
{
    return currentAppLanguage(services_.translator->locale()).nativeName;
}

QString TvSettingsScreen::profileForm() const
{
    return profile_ ? settingsProfileForm(profile_->state(), guest_) : QStringLiteral("loading");
}

QString TvSettingsScreen::displayName() const
{
    // No profile, no user and a user without a name all give the same empty text.
    return profile_ && profile_->state().user ? profile_->state().user->displayName.value_or(QString()) : QString();
}

QString TvSettingsScreen::email() const
{
    return profile_ && profile_->state().user ? profile_->state().user->email : QString();
}

QString TvSettingsScreen::photoUrl() const
{
    return profile_ && profile_->state().user ? profile_->state().user->photoUrl.value_or(QString()) : QString();
}

DpadSettingsInputs TvSettingsScreen::inputs() const
{
    // The values are matched to the fields by position, and the first five are all bool, so a
    // swapped pair would still compile. Keep this order equal to that of DpadSettingsInputs.
    return {hasHomeContent(), refreshing_, lightMode(), analyticsConsent(), guest_, languageName()};
}

void TvSettingsScreen::select(const QString& focusId)
{
    std::optional<DpadSettingsAction> action;
    // The rows are built afresh rather than cached, so the action fits the state at the moment of
    // the key press. An unknown focus id leaves the action empty.
    for (const DpadSettingsRow& row : dpadSettingsRows(inputs(), *services_.translator)) {
        if (row.focusId == focusId) action = row.action;
    }
    // A missing consent controller means that onStart() has not run yet; nothing is started then.
    if (!action || !consent_) return;
    switch (*action) {
    // Navigation runs detached, outside tasks_, so whenIdle() does not wait for it.
    case DpadSettingsAction::openAccounts: startDetached(navigation().push(QStringLiteral("account-management"))); break;
    case DpadSettingsAction::refresh: tasks_.start(refreshContent(content_)); break;
    case DpadSettingsAction::openCategories: startDetached(navigation().push(QStringLiteral("category-visibility"))); break;
    case DpadSettingsAction::openLanguage: startDetached(navigation().push(QStringLiteral("tv-language"))); break;
    case DpadSettingsAction::toggleLightMode: tasks_.start(flipLightMode(services_.playerSettings)); break;
    // Without a question, unlike the compact switch.
    case DpadSettingsAction::toggleAnalytics: tasks_.start(switchConsent(consent_, !consent_->state())); break;
    case DpadSettingsAction::signIn: startDetached(navigation().goAsRoot(QStringLiteral("login"))); break;
    case DpadSettingsAction::signOut: tasks_.start(confirmLogout()); break;
    }
}

QCoro::Task<> TvSettingsScreen::confirmLogout()
{
    // The page can be destroyed while the question is open; the guarded pointer then turns null,
    // where a plain this would dangle.
    const QPointer<TvSettingsScreen> self(this);
    const bool yes = co_await showTvConfirmDialog(dialogs(),
        tvConfirmDialogProperties(QStringLiteral("tvLogoutDialog"), messageKey(u"dialog_logout_title"), messageKey(u"dialog_logout_description"),
            messageKey(u"dialog_logout_title")));
    // The order matters: self is tested before it is used, and a page that is no longer mounted
    // must not sign out or navigate.
    if (!yes || !self || !self->isMounted()) co_return;
    // Sign-in at once, whatever the sign-out reports later.
    if (self->services_.startSignOut) self->services_.startSignOut();
    startDetached(self->navigation().goAsRoot(QStringLiteral("login")));
}

RouteEntry tvSettingsRoute()
{
    return appRoute(TvSettingsScreen::kRoute, QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Settings/tv/qml/TvSettingsPage.qml")),
        [] { return std::make_unique<TvSettingsScreen>(); });
}

RouteEntry tvLanguageRoute()
{
    return appRoute(QStringLiteral("tv-language"), QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Settings/tv/qml/TvLanguagePage.qml")));
}

QUrl tvConfirmDialogComponent()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Settings/tv/qml/TvConfirmDialog.qml"));
}

// These keys travel unchanged through showTintedDialog() to dialogRequested(), so they have to
// match the names that the QML side expects.
QVariantMap tvConfirmDialogProperties(const QString& objectName, const QString& titleKey, const QString& messageKey, const QString& confirmKey)
{
    return {{QStringLiteral("objectName"), objectName}, {QStringLiteral("titleKey"), titleKey}, {QStringLiteral("messageKey"), messageKey},
        {QStringLiteral("confirmKey"), confirmKey}};
}

QCoro::Task<bool> showTvConfirmDialog(DialogService& dialogs, QVariantMap properties)
{
    auto asking = dialogs.showTintedDialog(tvConfirmDialogComponent(), std::move(properties));
    const std::optional<QVariant> answer = co_await std::move(asking);
    // A dismissed dialog gives no value and a cancelled one may give false; both become false
    // here.
    co_return answer && answer->toBool();
}

} // namespace tavelin
