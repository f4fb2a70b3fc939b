/*
 * Works out which service address and public key a run uses, and refuses settings that cannot
 * carry requests. fromRunSettings() takes the environment first, then the settings file, then the
 * build settings, and passes its choice through check() before returning it. The address, key and
 * origin are replaced together, so a key is never paired with an address from another place. An
 * empty address passes check() and is returned as it is.
 */
#include "platform/backend/backend_config.h"

#include "app/core/redaction.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace tavelin {
namespace {

QString withoutTrailingSlashes(QString base)
{
    base = base.trimmed();
    while (base.endsWith(u'/')) base.chop(1);
    return base;
}

bool isThisMachine(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Tokens and passwords travel to this address, so it must be a plain
// http(s) origin, and encrypted unless it stays on this machine.
void check(const BackendConfig& config)
{
    if (config.baseUrl.isEmpty()) return;
    const QUrl url(config.baseUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString where = QStringLiteral(" (") + config.origin + u')';
    const QString shown = redactSensitiveText(config.baseUrl);
    if (!url.isValid() || (scheme != u"https" && scheme != u"http") || url.host().isEmpty()) {
        throw BackendSettingsError(QStringLiteral("The service address \"") + shown + QStringLiteral("\" is not an http or https address") + where);
    }
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) {
        throw BackendSettingsError(
            QStringLiteral("The service address \"") + shown + QStringLiteral("\" may hold no user, query or fragment") + where);
    }
    if (scheme == u"http" && !isThisMachine(url.host())) {
        throw BackendSettingsError(QStringLiteral("The service address \"") + shown
            + QStringLiteral("\" must use https; plain http is accepted only for this machine") + where);
    }
    if (config.publicKey.trimmed().isEmpty()) {
        throw BackendSettingsError(QStringLiteral("The service address \"") + shown + QStringLiteral("\" comes without a public key") + where);
    }
}

} // namespace

BackendConfig BackendConfig::fromBuildSettings()
{
    return BackendConfig{withoutTrailingSlashes(QStringLiteral(TAVELIN_BACKEND_URL)), QStringLiteral(TAVELIN_BACKEND_PUBLIC_KEY), QStringLiteral("the build settings")};
}

BackendConfig BackendConfig::fromRunSettings(const QProcessEnvironment& environment, const QString& settingsFile)
{
    BackendConfig config;
    if (const QString url = withoutTrailingSlashes(environment.value(kUrlVariable)); !url.isEmpty()) {
        config = BackendConfig{url, environment.value(kPublicKeyVariable).trimmed(), kUrlVariable};
    } else if (!settingsFile.isEmpty() && QFileInfo::exists(settingsFile)) {
        const QSettings settings(settingsFile, QSettings::IniFormat);
        config = BackendConfig{withoutTrailingSlashes(settings.value(QStringLiteral("service/url")).toString()),
            settings.value(QStringLiteral("service/public_key")).toString().trimmed(), settingsFile};
        // A broken file stops the run instead of falling through to the build settings; a readable
        // file without an address does fall through.
        if (settings.status() != QSettings::NoError) {
            throw BackendSettingsError(QStringLiteral("The service settings file ") + settingsFile + QStringLiteral(" cannot be read"));
        }
    }
    if (config.baseUrl.isEmpty()) config = fromBuildSettings();
    check(config);
    return config;
}

QString BackendConfig::defaultSettingsFile()
{
    return QStandardPaths::locate(QStandardPaths::AppConfigLocation, QStringLiteral("service.ini"));
}

} // namespace tavelin
