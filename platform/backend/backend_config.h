#pragma once

#include "app/core/errors.h"

#include <QProcessEnvironment>
#include <QString>

namespace tavelin {

// Raised when the service settings of a run cannot be used.
class BackendSettingsError : public AppError {
public:
    using AppError::AppError;
};

// Where the Tavelin service lives and the public key every request presents.
struct BackendConfig {
    QString baseUrl;   // "https://host" without a trailing "/"
    QString publicKey;
    // Where the values came from, for messages: a variable, a file or the build.
    QString origin = QStringLiteral("the build settings");

    static inline const QString kUrlVariable = QStringLiteral("TAVELIN_BACKEND_URL");
    static inline const QString kPublicKeyVariable = QStringLiteral("TAVELIN_BACKEND_PUBLIC_KEY");

    // The values of the build settings TAVELIN_BACKEND_URL and TAVELIN_BACKEND_PUBLIC_KEY.
    static BackendConfig fromBuildSettings();

    // The settings of this run, from the first place that names an address:
    // the environment (TAVELIN_BACKEND_URL, TAVELIN_BACKEND_PUBLIC_KEY),
    // then the settings file (keys "url" and "public_key" of its [service]
    // group), then the build settings. Raises BackendSettingsError for an
    // address that is not http(s) with a host, plain http to anything but
    // this machine, or an address without a public key.
    static BackendConfig fromRunSettings(const QProcessEnvironment& environment, const QString& settingsFile);

    // "service.ini" in the user's configuration folder for Tavelin, else in
    // the system's (/etc/xdg/Tavelin); empty when neither exists.
    static QString defaultSettingsFile();
};

} // namespace tavelin
