/*
 * Backs the settings page by joining three sources: the home controller it is given, a settings
 * controller it makes for that home, and the translator. Setting a home releases the old wiring,
 * reads the guest test, sections and legal links once, then subscribes to the settings state and,
 * when the home has content, to its refresh flag and panel information. The getters read through
 * state() or cached fields, so they also answer without a home. Panel lines are derived again in
 * onPanelInfo() whenever the settings state, the panel or the language changes.
 */
#include "app/settings/desktop_settings_model.h"

#include "app/accounts/account_card_info.h"
#include "app/browse/home/home_controller.h"
#include "app/core/clock.h"
#include "app/core/flavor_config.h"
#include "app/core/message_key.h"
#include "app/core/service_locator.h"
#include "app/kit/config/app_build_info.h"
#include "app/kit/config/feature_flags.h"
#include "app/kit/localization/translator.h"
#include "app/settings/legal_links.h"

namespace tavelin {
namespace {

// Searches the full set of sections, support included, so a name resolves even when this session
// hides that section. An unknown name gives nothing, which selectSection() ignores and
// sectionLabelKey() turns into an empty text.
std::optional<DesktopSettingsSection> sectionNamed(const QString& name)
{
    for (DesktopSettingsSection section : visibleSettingsSections(true, false)) {
        if (settingsSectionName(section) == name) return section;
    }
    return std::nullopt;
}

// Both parameters are taken by value because the coroutine frame must own them across the
// suspension. The home can be destroyed while the link is being opened, so the QPointer is tested
// again afterwards.
QCoro::Task<> openLinkFor(QPointer<HomeController> home, QString url)
{
    const bool opened = co_await openLegalLink(std::move(url));
    if (!opened && home && home->isMounted()) home->showMessage(messageKey(u"error_open_link_failed"));
}

} // namespace

QUrl desktopSettingsTabUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Settings/qml/DesktopSettingsTab.qml"));
}

QUrl compactSettingsScreenUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavelin/Settings/qml/SettingsScreen.qml"));
}

DesktopSettingsModel::DesktopSettingsModel(QObject* parent)
    : DesktopSettingsModel(createDesktopSettingsController, ServiceLocator::instance().get<Translator>(), parent)
{
}

DesktopSettingsModel::DesktopSettingsModel(ControllerFactory makeController, std::shared_ptr<Translator> translator, QObject* parent)
    : QObject(parent), makeController_(std::move(makeController)), translator_(std::move(translator))
{
    // The panel's line status is in the interface language.
    connect(translator_.get(), &Translator::localeChanged, this, &DesktopSettingsModel::onPanelInfo);
}

DesktopSettingsModel::~DesktopSettingsModel()
{
    release();
}

QObject* DesktopSettingsModel::home() const
{
    return home_.data();
}

void DesktopSettingsModel::setHome(QObject* home)
{
    // Null and an object of another type both become a null controller, which detaches the page
    // from its current home.
    auto* controller = qobject_cast<HomeController*>(home);
    // Setting the same home again keeps the running settings controller and its state.
    if (controller == home_) return;
    release();
    home_ = controller;
    if (home_) attach();
    // The signals come last, so a binding that reads back sees the new home with its sections,
    // links and controller in place.
    Q_EMIT homeChanged();
    Q_EMIT stateChanged();
    Q_EMIT refreshingChanged();
    Q_EMIT panelInfoChanged();
}

void DesktopSettingsModel::attach()
{
    // Read once, as the page is built.
    guest_ = home_->isGuestNow();
    sections_ = visibleSettingsSections(FeatureFlags::instance().supportEnabled(), guest_);
    privacyUrl_ = readPrivacyUrl();
    termsUrl_ = readTermsUrl();
    controller_ = makeController_();
    connections_.append(connect(controller_.get(), &StateHolderBase::stateChanged, this, [this] {
        Q_EMIT stateChanged();
        onPanelInfo();
    }));
    // Content may not exist yet at this point; `started` then runs onHomeContent() again to
    // subscribe to it.
    connections_.append(connect(home_, &HomeController::started, this, &DesktopSettingsModel::onHomeContent));
    connections_.append(connect(home_, &QObject::destroyed, this, [this] { release(); }));
    onHomeContent();
}

void DesktopSettingsModel::release()
{
    // Disconnecting comes before close(), so nothing the controller emits while closing reaches
    // this object. A second call finds no connections and no controller and does nothing, which
    // matters because both the home's destruction and the destructor lead here.
    for (const QMetaObject::Connection& connection : std::as_const(connections_)) disconnect(connection);
    connections_.clear();
    if (controller_) controller_->close();
    controller_.reset();
    // Forgetting the key lets the next home load panel information even for the same account.
    panelLoadedFor_.reset();
}

void DesktopSettingsModel::onHomeContent()
{
    HomeContentModel* content = home_ ? home_->content() : nullptr;
    if (!content) return;
    if (PanelInfoController* panel = home_->panelInfo()) {
        connections_.append(connect(panel, &StateHolderBase::stateChanged, this, &DesktopSettingsModel::onPanelInfo));
    }
    // The raw `content` pointer is held by a connection whose sender is `content` itself, so Qt
    // drops the lambda when the content is destroyed.
    const auto follow = [this, content] {
        const HomeContentLoaded* loaded = content->loadedState();
        const bool refreshing = loaded && loaded->refreshing;
        if (refreshing == refreshing_) return;
        refreshing_ = refreshing;
        Q_EMIT refreshingChanged();
    };
    connections_.append(connect(content, &StateHolderBase::stateChanged, this, follow));
    // Run once by hand to pick up a refresh that was already under way before the connection was
    // made.
    follow();
    onPanelInfo();
}

void DesktopSettingsModel::onPanelInfo()
{
    // Stays empty without a home, without a selected source or for a source that is not xtream,
    // which clears lines shown for an earlier account.
    std::optional<PanelLines> lines;
    PanelInfoController* panel = home_ ? home_->panelInfo() : nullptr;
    const std::optional<ProviderAccount>& source = state().currentSource;
    if (panel && source && source->endpoint().sourceType() == AccountSourceType::xtream) {
        const QString key = source->endpoint().accountKey();
        // The key is stored before the load starts. The panel's state changes lead back into this
        // method, and the stored key keeps them from starting another load for the same account.
        if (panelLoadedFor_ != key) {
            panelLoadedFor_ = key;
            // Reused when recent; the home page usually loaded it already.
            tasks_.start(panel->load(source->endpoint()));
        }
        // While the load is still running there may be no entry; the panel's next state change
        // brings control back here.
        const auto info = panel->state().infos.constFind(key);
        if (info != panel->state().infos.constEnd()) {
            const AccountPanelInfoLines text = accountPanelInfoLines(*info, systemClock()->now(), *translator_);
            lines = PanelLines{text.expiry, text.expiryIsError, text.connections};
        }
    }
    // Compares the finished texts, so a state change that leaves all three as they were emits
    // nothing.
    if (lines == panelInfo_) return;
    panelInfo_ = std::move(lines);
    Q_EMIT panelInfoChanged();
}

const DesktopSettingsState& DesktopSettingsModel::state() const
{
    // Static, because callers such as onPanelInfo() keep references into the returned state.
    static const DesktopSettingsState initial;
    return controller_ ? controller_->state() : initial;
}

QStringList DesktopSettingsModel::sections() const
{
    QStringList names;
    for (DesktopSettingsSection section : sections_) names.append(settingsSectionName(section));
    return names;
}

QString DesktopSettingsModel::section() const
{
    return settingsSectionName(state().section);
}

bool DesktopSettingsModel::loading() const
{
    return state().loading;
}

QString DesktopSettingsModel::profileForm() const
{
    return settingsProfileForm(state(), guest_);
}

QString DesktopSettingsModel::displayName() const
{
    return state().user ? state().user->displayName.value_or(QString()) : QString();
}

QString DesktopSettingsModel::email() const
{
    return state().user ? state().user->email : QString();
}

QString DesktopSettingsModel::photoUrl() const
{
    return state().user ? state().user->photoUrl.value_or(QString()) : QString();
}

bool DesktopSettingsModel::hasSource() const
{
    return state().currentSource.has_value();
}

QString DesktopSettingsModel::sourceName() const
{
    return state().currentSource ? state().currentSource->name() : QString();
}

QString DesktopSettingsModel::sourceUrl() const
{
    return state().currentSource ? state().currentSource->endpoint().url() : QString();
}

QString DesktopSettingsModel::panelExpiry() const
{
    return panelInfo_ ? panelInfo_->expiry : QString();
}

bool DesktopSettingsModel::panelExpiryIsError() const
{
    return panelInfo_ && panelInfo_->expiryIsError;
}

QString DesktopSettingsModel::panelConnections() const
{
    return panelInfo_ ? panelInfo_->connections : QString();
}

QString DesktopSettingsModel::appTitle() const
{
    return FlavorConfig::instance().appTitle();
}

QString DesktopSettingsModel::versionLabel() const
{
    return appVersionLabel();
}

bool DesktopSettingsModel::offers(const QString& route) const
{
    // Without a home no route is offered, so the account page buttons stay hidden.
    return home_ && home_->offersRoute(route);
}

void DesktopSettingsModel::selectSection(const QString& name)
{
    const std::optional<DesktopSettingsSection> section = sectionNamed(name);
    if (controller_ && section) controller_->selectSection(*section);
}

QString DesktopSettingsModel::sectionLabelKey(const QString& name) const
{
    const std::optional<DesktopSettingsSection> section = sectionNamed(name);
    return section ? settingsSectionLabelKey(*section) : QString();
}

bool DesktopSettingsModel::usesSideNavigation(double availableWidth) const
{
    return usesSettingsSideNavigation(availableWidth);
}

void DesktopSettingsModel::openLegalLink(const QString& url)
{
    // Inside the class the plain name openLegalLink means this method, so the free function is
    // reached through openLinkFor(). The task tracker holds the coroutine, and whenIdle() waits
    // for it.
    tasks_.start(openLinkFor(home_, url));
}

void DesktopSettingsModel::reportConsentNotSaved()
{
    if (home_ && home_->isMounted()) home_->showMessage(messageKey(u"analytics_consent_save_failed"));
}

void DesktopSettingsModel::changeAppLanguage(const QString& locale)
{
    // The translator's localeChanged then rebuilds the panel lines through onPanelInfo().
    translator_->setLocale(locale);
}

} // namespace tavelin
