/*
 * Carries out the start-up steps against the program's real services, most of them taken from the
 * ServiceLocator. Later steps lean on earlier ones: configureServices has to come before the steps
 * that look services up, and initBackendClient before registerRoutes, which uses the client's
 * auth. Flags and the kept crash reporter remember finished work for a retry on the same object; a
 * flag is set after its work, so a step that threw runs again. Steps without a flag, such as the
 * gate, the analytics session and the first route, are done anew on each run.
 */
#include "app/composition/program_startup_steps.h"

#include "app/composition/app_routes.h"
#include "app/composition/backend_client_setup.h"
#include "app/composition/service_registrations.h"
#include "app/content/accounts/selected_account_lookup.h"
#include "app/core/detached_task.h"
#include "app/core/errors.h"
#include "app/core/flavor_config.h"
#include "app/core/secure_key_value_store.h"
#include "app/core/service_locator.h"
#include "app/helpdesk/inbox/support_inbox.h"
#include "app/kit/backend/backend_access.h"
#include "app/kit/config/app_build_info.h"
#include "app/kit/config/app_gate_model.h"
#include "app/kit/config/feature_flags.h"
#include "app/kit/lifecycle/app_lifecycle_observer.h"
#include "app/kit/localization/date_formats.h"
#include "app/kit/localization/translator.h"
#include "app/kit/navigation/navigation_service.h"
#include "app/kit/support/support_unread_mark.h"
#include "app/kit/telemetry/analytics_identity_store.h"
#include "app/kit/telemetry/analytics_profile_store.h"
#include "app/kit/telemetry/analytics_session.h"
#include "app/kit/telemetry/crash_context.h"
#include "app/kit/telemetry/crash_reporting.h"
#include "app/player/engine/media_engine.h"
#include "app/providers/accounts/account_use_cases.h"
#include "app/root/initial_route.h"
#include "app/root/lifecycle/hang_watchdog_handler.h"
#include "platform/embedding/method_channel.h"
#include "platform/system/package_info.h"

#include <QGuiApplication>
#include <QWindow>

#include <clocale>

namespace tavelin {
namespace {

// Takes both arguments by value, so they live in the coroutine's frame after setCrashContextKeys
// has returned. The reporter is dereferenced and must not be null.
QCoro::Task<> keepContextKeys(std::shared_ptr<CrashReporter> reporter, CrashContext context)
{
    co_await tavelin::setCrashContextKeys(*reporter, std::move(context));
}

// The selected account as the crash context reads it. A coroutine of its own
// (not a capturing lambda), so its use case lives in its frame.
QCoro::Task<Result<std::optional<ProviderAccount>>> selectedAccountFrom(std::shared_ptr<GetSelectedAccount> useCase)
{
    const Result<SelectedAccount> result = co_await useCase->call();
    if (!result.isSuccess()) co_return Result<std::optional<ProviderAccount>>::failure(result.errorMessage());
    co_return Result<std::optional<ProviderAccount>>::success(result.value()->account);
}

} // namespace

// Has to run after the application object is built: on Unix, Qt takes the process locale from the
// environment at that point and would overwrite this setting.
void initializeMediaEngine()
{
    // libmpv refuses to start unless numbers are read and written the C way.
    // The library itself is loaded once the first screen is drawn.
    std::setlocale(LC_NUMERIC, "C");
}

// The locator is held by reference and has to outlive this object; the window is held by a
// QPointer, which turns null if the host destroys it.
ProgramStartupSteps::ProgramStartupSteps(ServiceLocator& locator, QWindow* window, std::shared_ptr<MethodMessenger> messenger)
    : locator_(locator), window_(window), messenger_(std::move(messenger))
{
}

ProgramStartupSteps::~ProgramStartupSteps()
{
    QObject::disconnect(signOutWatch_);
}

void ProgramStartupSteps::ensureToolkitBinding()
{
    // The cast gives null for no application object and also for a plain QCoreApplication, so both
    // are turned down.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        throw StateError(QStringLiteral("The application object must exist before the app starts"));
    }
}

void ProgramStartupSteps::initWindowManager()
{
    // The desktop's window is the host's main window; the app works in it.
    if (!window_) throw StateError(QStringLiteral("The host handed the app no main window"));
}

void ProgramStartupSteps::initializeFlavor()
{
    FlavorConfig::initialize();
}

void ProgramStartupSteps::initMediaEngine()
{
    if (mediaEngineReady_) return;
    initializeMediaEngine();
    mediaEngineReady_ = true;
}

void ProgramStartupSteps::configureServices()
{
    if (servicesConfigured_) return;
    tavelin::configureServices(locator_);
    servicesConfigured_ = true;
}

QCoro::Task<std::shared_ptr<CrashReporter>> ProgramStartupSteps::setUpCrashReporting()
{
    // Only a reporter is remembered: after a throw or a null result the next run sets reporting up
    // again.
    if (!crashReporter_) {
        auto setUp = tavelin::setUpCrashReporting();
        crashReporter_ = co_await setUp;
    }
    // A copy: the memo must stay for a retry.
    std::shared_ptr<CrashReporter> reporter = crashReporter_;
    co_return reporter;
}

QCoro::Task<> ProgramStartupSteps::initLocalization()
{
    if (localizationReady_) co_return;
    locator_.get<Translator>()->initialize();
    localizationReady_ = true;
}

QCoro::Task<> ProgramStartupSteps::initBackendClient()
{
    if (backendReady_) co_return;
    BackendConfig config = backendConfig();
    co_await tavelin::initBackendClient(locator_.get<SecureKeyValueStore>(), std::move(config));
    backendReady_ = true;
}

// Virtual, so a subclass can point start-up at another service; initBackendClient asks for it on
// each attempt until one succeeds.
BackendConfig ProgramStartupSteps::backendConfig()
{
    return BackendConfig::fromRunSettings(QProcessEnvironment::systemEnvironment(), BackendConfig::defaultSettingsFile());
}

QCoro::Task<> ProgramStartupSteps::initDateFormats()
{
    if (dateFormatsReady_) co_return;
    co_await tavelin::initDateFormats();
    dateFormatsReady_ = true;
}

void ProgramStartupSteps::registerRoutes()
{
    const auto navigation = locator_.get<NavigationService>();
    registerAppRoutes(*navigation);
    // The routes above are registered on each run, but the watch is connected once. The backend
    // client has to be published by now, since its auth is what is watched.
    if (!signOutWatch_) signOutWatch_ = watchSignOutToLogin(*navigation, backendClientInstance()->auth());
    if (!supportInboxShown_) {
        // The support marks of every view follow the one inbox, which first
        // asks the service when a view first shows a mark.
        const auto inbox = locator_.get<SupportInbox>();
        SupportUnreadMark::instance().follow(inbox.get(), [holder = inbox.get()] { return holder->hasUnread(); });
        // The weak pointer keeps this callback from holding the inbox alive; once the inbox is
        // gone the callback does nothing.
        SupportUnreadMark::instance().whenFirstRead([weak = std::weak_ptr<SupportInbox>(inbox)] {
            if (const auto held = weak.lock()) startDetached(held->start());
        });
        supportInboxShown_ = true;
    }
}

QCoro::Task<> ProgramStartupSteps::readPackageInfo()
{
    ApplicationPackageInfo package;
    // The package object lies in this coroutine's frame, so the reference stays valid while the
    // read is suspended.
    co_await tavelin::readPackageInfo(package);
}

QCoro::Task<> ProgramStartupSteps::startAppGate()
{
    const auto gate = locator_.get<AppGateModel>();
    co_await gate->start();
}

void ProgramStartupSteps::applyRemoteConfig()
{
    tavelin::applyRemoteConfig(locator_.get<AppGateModel>()->state(), locator_);
}

QCoro::Task<std::shared_ptr<AnalyticsService>> ProgramStartupSteps::startAnalyticsSession()
{
    auto profiles = locator_.get<AnalyticsProfileStore>();
    auto identity = locator_.get<AnalyticsIdentityStore>();
    auto logger = locator_.get<AppLogger>();
    // The switch is read at this call, so applyRemoteConfig must have run. A throw or a null
    // session is not handled here: startAnalyticsOrNoop puts no-op analytics in its place.
    std::shared_ptr<AnalyticsService> session =
        co_await tavelin::startAnalyticsSession(std::move(logger), std::move(identity), std::move(profiles), FeatureFlags::instance().analyticsEnabled());
    co_return session;
}

void ProgramStartupSteps::setCrashContextKeys(std::shared_ptr<CrashReporter> reporter)
{
    CrashContext context;
    context.appVersion = appVersion();
    context.appBuild = appBuild();
    context.featureFlags = featureFlagsSummary();
    const auto selected = locator_.get<GetSelectedAccount>();
    // Version, build and flags above are fixed now, while the source type is looked up when this
    // function is called. Both lambdas hold the use case by shared pointer, and
    // selectedAccountFrom takes it by value, so it lasts through a suspended lookup.
    context.sourceType = [selected] { return currentSourceTypeLabel([selected] { return selectedAccountFrom(selected); }); };
    startDetached(keepContextKeys(std::move(reporter), std::move(context)));
}

void ProgramStartupSteps::registerHangWatchdogHandler(std::shared_ptr<CrashReporter> reporter)
{
    // Without a messenger the handler is left out and start-up goes on; the flag then stays false.
    if (hangHandlerInstalled_ || !messenger_) return;
    tavelin::registerHangWatchdogHandler(std::move(reporter), *messenger_, &handlerContext_);
    hangHandlerInstalled_ = true;
}

void ProgramStartupSteps::registerLifecycleObserver()
{
    if (lifecycleObserved_) return;
    registerAppLifecycleObserver(*locator_.get<AppLifecycleObserver>());
    lifecycleObserved_ = true;
}

QCoro::Task<QString> ProgramStartupSteps::resolveInitialRoute()
{
    const auto resolver = locator_.get<InitialRouteResolver>();
    auto resolving = resolver->resolveInitialRoute();
    // If this throws, endReadAhead is not reached, so read-ahead has not been ended when a retry
    // begins.
    QString route = co_await resolving;
    // Start-up's reads are over: later ones ask the keychain itself.
    locator_.get<SecureKeyValueStore>()->endReadAhead();
    co_return route;
}

} // namespace tavelin
