/*
 * Runs the accounts page: it loads, adds, edits, deletes and selects accounts through use cases
 * and publishes the outcome as a new state. Publishing replaces the state, so the longer
 * operations copy the account list before they wait and put that copy into the states that follow.
 * Adding and updating share one path: verify the endpoint, save, reload the list, check the saved
 * account's content, then publish success or failure. Beside the state it keeps a set of edited
 * accounts whose cached catalogue has to be cleared when they are next selected.
 */
#include "app/accounts/accounts_controller.h"

#include "app/catalog/loading/catalog_use_cases.h"
#include "app/core/message_key.h"
#include "app/kit/localization/translator.h"
#include "app/providers/lineinfo/get_server_info.h"
#include "app/providers/resolution/provider_endpoint_resolver.h"

#include <QLocale>

namespace tavelin {
namespace {

const QString kAccountCount = QStringLiteral("account_count");

} // namespace

// Only takes over its collaborators; no account is read until a method asks for the list.
AccountsController::AccountsController(std::shared_ptr<GetAllAccounts> getAllAccounts, std::shared_ptr<AddAccount> addAccount,
    std::shared_ptr<DeleteAccount> deleteAccount, std::shared_ptr<SelectAccount> selectAccount, std::shared_ptr<UpdateAccount> updateAccount,
    std::shared_ptr<ClearCatalogCacheUseCase> clearCatalogCache, std::shared_ptr<GetServerInfo> getServerInfo,
    std::shared_ptr<ResolveEndpoint> resolveEndpoint, std::shared_ptr<AppLogger> logger, std::shared_ptr<AnalyticsService> analytics,
    std::shared_ptr<CrashReporter> crashReporter, std::shared_ptr<Translator> translator, QObject* parent)
    : StateHolder(AccountsInitial{}, parent)
    , getAllAccounts_(std::move(getAllAccounts))
    , addAccount_(std::move(addAccount))
    , deleteAccount_(std::move(deleteAccount))
    , selectAccount_(std::move(selectAccount))
    , updateAccount_(std::move(updateAccount))
    , clearCatalogCache_(std::move(clearCatalogCache))
    , getServerInfo_(std::move(getServerInfo))
    , resolveEndpoint_(std::move(resolveEndpoint))
    , logger_(std::move(logger))
    , analytics_(std::move(analytics))
    , crashReporter_(std::move(crashReporter))
    , translator_(std::move(translator))
{
}

// Hides QObject::tr, so tr() in this class looks up a message key in the app's own translator and
// not in Qt's catalogues.
QString AccountsController::tr(const QString& key) const
{
    return translator_->t(key);
}

// A use case's own failure text goes only to the error log, and only when
// it carries one.
void AccountsController::logFailure(const QString& prefix, const std::optional<Failure>& failure) const
{
    if (failure && !failure->message().isEmpty()) logger_->logError(prefix + failure->message(), kTag);
}

// The name is taken by value because a coroutine may still run after the caller's argument is
// gone; the same holds for the other coroutines here.
QCoro::Task<> AccountsController::logEvent(QString name, int accountCount)
{
    auto logged = analytics_->logEvent(std::move(name), AnalyticsParams{{kAccountCount, accountCount}});
    co_await std::move(logged);
}

QCoro::Task<> AccountsController::loadAccounts()
{
    publish(AccountsLoading{});
    auto loading = getAllAccounts_->call();
    const Result<std::vector<ProviderAccount>> result = co_await std::move(loading);
    if (result.isSuccess()) {
        // The flag is true while an account is being checked or saved, and the last value is the
        // account under edit; after a load there is neither.
        publish(AccountsLoaded{*result.value(), false, std::nullopt});
        co_return;
    }
    logFailure(QStringLiteral("Load accounts error: "), result.error());
    // A failed load publishes an empty list, so accounts shown earlier do not stay in the state.
    publish(AccountsFailure{tr(messageKey(u"message_account_load_failed")), {}, std::nullopt});
}

QCoro::Task<> AccountsController::deleteAccount(QString accountId)
{
    // Copied before the first wait, because the state can change while the deletion runs and a
    // failure has to show the list and the edited account again.
    const std::vector<ProviderAccount> accounts = state().accounts();
    const std::optional<ProviderAccount> editing = state().editing();
    // Looked up before deleting, as the endpoint is still needed afterwards to clear its
    // catalogue. An unknown id does not stop the deletion; it only skips the clearing.
    const std::optional<ProviderAccount> found = findById(accountId, accounts);

    auto deleting = deleteAccount_->call(accountId);
    const VoidResult result = co_await std::move(deleting);
    if (!result.isSuccess()) {
        logFailure(QStringLiteral("Delete account error: "), result.error());
        publish(AccountsFailure{tr(messageKey(u"message_account_delete_failed")), accounts, editing});
        co_return;
    }
    // Reached only after a successful deletion; a failed one keeps the mark, as the account is
    // still there to be selected.
    staleCatalogAccountIds_.remove(accountId);
    if (found) {
        auto clearing = clearCatalogCache_->call(found->endpoint());
        co_await std::move(clearing);
    }
    auto reloading = reloadWithMessage(tr(messageKey(u"message_account_delete_success")));
    co_await std::move(reloading);
    // Logged after the reload, so the count no longer includes the deleted account. If the reload
    // failed, the state was published with an empty list.
    auto logged = logEvent(QStringLiteral("iptv_account_delete"), static_cast<int>(state().accounts().size()));
    co_await std::move(logged);
}

// The message appears only when the list could be read. Otherwise the reload failure takes its
// place, although the change before it has already been made.
QCoro::Task<> AccountsController::reloadWithMessage(QString message)
{
    auto loading = getAllAccounts_->call();
    const Result<std::vector<ProviderAccount>> result = co_await std::move(loading);
    if (result.isSuccess()) {
        publish(AccountsUpdated{*result.value(), std::move(message)});
    } else {
        publish(AccountsFailure{tr(messageKey(u"message_account_reload_failed")), {}, std::nullopt});
    }
}

// True means the content check passed. A failure to record the last use is logged but does not
// alter the answer. Success ends any editing, while a failed check puts the edited account back
// into the state.
QCoro::Task<bool> AccountsController::selectAccount(ProviderAccount account)
{
    const std::vector<ProviderAccount> accounts = state().accounts();
    const std::optional<ProviderAccount> editing = state().editing();
    publish(AccountsLoaded{accounts, true, editing});

    // An account edited on this page may still have the old address's
    // catalogue cached.
    if (staleCatalogAccountIds_.remove(account.id())) {
        auto clearing = clearCatalogCache(account.endpoint(), account.endpoint());
        co_await std::move(clearing);
    }
    auto verifying = verifyContent(account);
    if (!co_await std::move(verifying)) {
        publish(AccountsFailure{tr(messageKey(u"message_account_content_failed")), accounts, editing});
        co_return false;
    }
    auto marking = markLastUsed(account.id());
    co_await std::move(marking);
    crashReporter_->setCustomKey(QStringLiteral("source_type"), accountSourceTypeName(account.endpoint().sourceType()));
    auto logged = logEvent(QStringLiteral("iptv_account_select"), static_cast<int>(accounts.size()));
    co_await std::move(logged);
    publish(AccountsLoaded{accounts, false, std::nullopt});
    co_return true;
}

// Failure here is only logged, because the account has already passed its check and can be opened
// without the new date of use.
QCoro::Task<> AccountsController::markLastUsed(QString accountId)
{
    auto selecting = selectAccount_->call(std::move(accountId));
    const Result<ProviderAccount> result = co_await std::move(selecting);
    if (!result.isSuccess()) logFailure(QStringLiteral("Update last used error: "), result.error());
}

// The edited account lives only in the published state, so publishing a state without it ends the
// editing, which is all that stopEditing does.
void AccountsController::startEditing(ProviderAccount account)
{
    publish(AccountsLoaded{state().accounts(), false, std::move(account)});
}

void AccountsController::stopEditing()
{
    publish(AccountsLoaded{state().accounts(), false, std::nullopt});
}

// Uses the server info request as a probe: what counts is whether it succeeds. The info that comes
// back, such as an expiry date, is not looked at here.
QCoro::Task<bool> AccountsController::verifyContent(ProviderAccount account)
{
    auto checking = getServerInfo_->call(account.endpoint());
    const Result<ServerInfo> result = co_await std::move(checking);
    if (result.isSuccess()) co_return true;
    logFailure(QStringLiteral("Account verification failed: "), result.error());
    co_return false;
}

QCoro::Task<> AccountsController::clearCatalogCache(ProviderEndpoint newEndpoint, ProviderEndpoint oldEndpoint)
{
    auto clearingOld = clearCatalogCache_->call(oldEndpoint);
    co_await std::move(clearingOld);
    // With equal keys the first call has done the work, so an edit that leaves the key as it was
    // clears once, and one that changes it clears both.
    if (newEndpoint.accountKey() != oldEndpoint.accountKey()) {
        auto clearingNew = clearCatalogCache_->call(newEndpoint);
        co_await std::move(clearingNew);
    }
}

// Saves nothing until the endpoint has been verified. The flag in the first state stays up until a
// later state replaces it, so each way out has to publish one, here or in a method it calls.
QCoro::Task<> AccountsController::addAccount(
    std::optional<QString> name, QString username, QString password, QString url, AccountSourceType sourceType)
{
    const std::vector<ProviderAccount> accounts = state().accounts();
    const std::optional<ProviderAccount> editing = state().editing();
    publish(AccountsLoaded{accounts, true, editing});

    // The final true asks for an active line. It has an effect for panels and portals only, since
    // the playlist branch of verifyEndpoint does not read it.
    auto verifying = verifyEndpoint(accounts, editing, password, url, sourceType, username, true);
    const std::optional<VerifiedEndpoint> verified = co_await std::move(verifying);
    // Nothing is published here, because verifyEndpoint has already published the failure with the
    // same accounts and editing.
    if (!verified) co_return;

    // The verified endpoint, not what was typed: for a panel it is the
    // working address the probe found.
    const ProviderEndpoint& endpoint = verified->endpoint;
    AddAccountParams params{name, endpoint.username(), endpoint.password(), endpoint.url(), endpoint.sourceType()};
    auto adding = addAccount_->call(std::move(params));
    const Result<ProviderAccount> added = co_await std::move(adding);
    if (!added.isSuccess()) {
        logFailure(QStringLiteral("Save account error: "), added.error());
        publish(AccountsFailure{tr(messageKey(u"message_account_save_failed")), accounts, editing});
        co_return;
    }
    const QString message =
        messageWithCount(verified->channelCount, messageKey(u"message_account_save_success"), messageKey(u"message_account_save_success_channels"));
    // Takes the endpoint's address and username, as these are the values just saved and the lookup
    // compares them exactly. There is no fallback: if the lookup finds nothing, the content check
    // is skipped.
    auto reloading = reloadAfterSave(message, endpoint.url(), endpoint.username(), std::nullopt);
    co_await std::move(reloading);
    // Logged even when the reload or the content check has failed, because the account is saved by
    // then.
    auto logged = logEvent(QStringLiteral("iptv_account_add"), static_cast<int>(state().accounts().size()));
    co_await std::move(logged);
}

QCoro::Task<> AccountsController::updateAccount(
    QString accountId, std::optional<QString> name, QString username, QString password, QString url, AccountSourceType sourceType)
{
    const std::vector<ProviderAccount> accounts = state().accounts();
    // The account has to be in the present list: its old endpoint is needed for the kind check and
    // the cache. An unknown id ends here, before any server is asked.
    const std::optional<ProviderAccount> found = findById(accountId, accounts);
    if (!found) {
        publish(AccountsFailure{tr(messageKey(u"message_account_update_failed")), accounts, state().editing()});
        co_return;
    }
    // Publishes the account as the one under edit, so the form keeps it while the check runs and
    // after a failure.
    publish(AccountsLoaded{accounts, true, found});

    auto verifying = verifyEndpoint(accounts, found, password, url, sourceType, username);
    const std::optional<VerifiedEndpoint> verified = co_await std::move(verifying);
    if (!verified) co_return;

    // Editing never changes what an account is: a portal stays a portal and
    // a panel a panel, whatever the form was given.
    if (verified->endpoint.sourceType() != found->endpoint().sourceType()) {
        logger_->logError(QStringLiteral("Update account error: an account of kind ") + accountSourceTypeName(found->endpoint().sourceType())
                + QStringLiteral(" cannot become ") + accountSourceTypeName(verified->endpoint.sourceType()),
            kTag);
        publish(AccountsFailure{tr(messageKey(u"message_account_update_failed")), accounts, found});
        co_return;
    }

    // A missing or blank name keeps the old one: "  " trims to nothing, so found->name() is used.
    // A name can therefore be changed here but not removed.
    const QString typedName = name.value_or(QString()).trimmed();
    const ProviderAccount updated = found->copyWith(typedName.isEmpty() ? found->name() : typedName, verified->endpoint);
    auto updating = updateAccount_->call(updated);
    const Result<ProviderAccount> result = co_await std::move(updating);
    if (!result.isSuccess()) {
        logFailure(QStringLiteral("Update account error: "), result.error());
        publish(AccountsFailure{tr(messageKey(u"message_account_update_failed")), accounts, found});
        co_return;
    }
    // Done only after the save went through, so a refused edit leaves the cached catalogue alone.
    auto clearing = clearCatalogCache(verified->endpoint, found->endpoint());
    co_await std::move(clearing);
    // The mark lasts until the account is next selected or deleted.
    staleCatalogAccountIds_.insert(accountId);
    const QString message = messageWithCount(
        verified->channelCount, messageKey(u"message_account_update_success"), messageKey(u"message_account_update_success_channels"));
    // The fallback lets the content check run on the updated account even when the lookup by
    // address and username finds nothing.
    auto reloading = reloadAfterSave(message, verified->endpoint.url(), verified->endpoint.username(), updated);
    co_await std::move(reloading);
}

// Gives the endpoint to save, or nothing once it has published a failure, so callers simply stop.
// Panels and portals go through the resolver and come back without a channel count. A playlist
// keeps its trimmed address, and its server info supplies the count for the success message.
QCoro::Task<std::optional<AccountsController::VerifiedEndpoint>> AccountsController::verifyEndpoint(std::vector<ProviderAccount> accounts,
    std::optional<ProviderAccount> editing, QString password, QString url, AccountSourceType sourceType, QString username, bool requireActiveLine)
{
    if (sourceType != AccountSourceType::m3u) {
        auto resolving = resolveEndpoint(accounts, editing, password, url, requireActiveLine, username);
        const std::optional<ProviderEndpoint> endpoint = co_await std::move(resolving);
        if (!endpoint) co_return std::nullopt;
        co_return VerifiedEndpoint{std::nullopt, *endpoint};
    }

    // A playlist has no line to check: it must load and hold a channel.
    const ProviderEndpoint endpoint(QString(), QString(), url.trimmed(), AccountSourceType::m3u);
    auto checking = getServerInfo_->call(endpoint);
    const Result<ServerInfo> result = co_await std::move(checking);
    if (result.isSuccess()) co_return VerifiedEndpoint{result.value()->channelCount, endpoint};
    const QString text = result.errorMessage();
    logger_->logError(QStringLiteral("Playlist check failed: ") + text, kTag);
    // The failure text is compared as a message key. Only the empty-playlist key is shown as it
    // is; any other text goes to the log alone, and the user reads that the playlist is
    // unreachable.
    const QString key = text == messageKey(u"error_m3u_empty") ? messageKey(u"error_m3u_empty") : messageKey(u"error_m3u_unreachable");
    publish(AccountsFailure{tr(key), std::move(accounts), std::move(editing)});
    co_return std::nullopt;
}

// The accounts and the edited account are carried along only to be put back into the failure
// state. The wanted kind is not passed to the resolver, whose endpoint brings its own; that is why
// updateAccount compares the kinds afterwards.
QCoro::Task<std::optional<ProviderEndpoint>> AccountsController::resolveEndpoint(std::vector<ProviderAccount> accounts,
    std::optional<ProviderAccount> editing, QString password, QString url, bool requireActiveLine, QString username)
{
    auto resolving = resolveEndpoint_->call(ResolveEndpointParams{url, username, password, requireActiveLine});
    const Result<ProviderEndpoint> result = co_await std::move(resolving);
    if (result.isSuccess()) co_return *result.value();
    logger_->logError(QStringLiteral("Endpoint resolve failed: ") + result.errorMessage(), kTag);
    publish(AccountsFailure{endpointErrorMessage(result.error()), std::move(accounts), std::move(editing)});
    co_return std::nullopt;
}

// The success message is published last, so it appears only if the list could be read and the
// saved account, when found, passed its content check. None of the failures here undoes the save.
QCoro::Task<> AccountsController::reloadAfterSave(QString message, QString url, QString username, std::optional<ProviderAccount> fallback)
{
    auto loading = getAllAccounts_->call();
    const Result<std::vector<ProviderAccount>> result = co_await std::move(loading);
    if (!result.isSuccess()) {
        publish(AccountsFailure{tr(messageKey(u"message_account_reload_failed")), {}, std::nullopt});
        co_return;
    }
    const std::vector<ProviderAccount>& accounts = *result.value();
    // The stored account is preferred to the fallback, because it is what the reloaded list really
    // holds.
    std::optional<ProviderAccount> saved = findSavedAccount(accounts, url, username);
    if (!saved) saved = std::move(fallback);
    if (saved) {
        auto verifying = verifyContent(*saved);
        if (!co_await std::move(verifying)) {
            // The account stays saved, and the form now edits it.
            publish(AccountsFailure{tr(messageKey(u"message_account_content_failed")), accounts, saved});
            co_return;
        }
    }
    publish(AccountsUpdated{accounts, std::move(message)});
}

// Lets only three known keys through, by exact match. Any other failure gets the general save
// message, as its own text is not meant for the user.
QString AccountsController::endpointErrorMessage(const std::optional<Failure>& failure) const
{
    if (failure) {
        for (const QString& key : {messageKey(u"error_endpoint_auth_failed"), messageKey(u"error_endpoint_unreachable"),
                 messageKey(u"error_endpoint_inactive")}) {
            if (failure->message() == key) return tr(key);
        }
    }
    return tr(messageKey(u"message_account_save_failed"));
}

// Only a missing count takes the plain text; a count of 0 still uses countKey. The number follows
// the interface language, so 12345 reads "12,345" in American English and "12.345" in German.
QString AccountsController::messageWithCount(std::optional<std::int64_t> count, const QString& plainKey, const QString& countKey) const
{
    if (!count) return tr(plainKey);
    const QString number = QLocale(translator_->locale()).toString(static_cast<qlonglong>(*count));
    return translator_->t(countKey, {{QStringLiteral("count"), number}});
}

// Returns a copy, which stays valid when the list or the state it came from is replaced.
std::optional<ProviderAccount> AccountsController::findById(const QString& accountId, const std::vector<ProviderAccount>& accounts)
{
    for (const ProviderAccount& account : accounts) {
        if (account.id() == accountId) return account;
    }
    return std::nullopt;
}

// Both values have to match exactly, so callers pass those of the verified endpoint and not the
// typed text. Among duplicates the first in list order wins. Playlists are saved with an empty
// username, so between them the address decides.
std::optional<ProviderAccount> AccountsController::findSavedAccount(
    const std::vector<ProviderAccount>& accounts, const QString& url, const QString& username)
{
    for (const ProviderAccount& account : accounts) {
        if (account.endpoint().username() == username && account.endpoint().url() == url) return account;
    }
    return std::nullopt;
}

} // namespace tavelin
