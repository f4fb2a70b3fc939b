#pragma once

#include <QString>

namespace tavelin {

// Where the Tavelin service lives and the public key every request presents.
struct BackendConfig {
    QString baseUrl;   // "https://host" without a trailing "/"
    QString publicKey;

    // The values of the build settings TAVELIN_BACKEND_URL and TAVELIN_BACKEND_PUBLIC_KEY.
    static BackendConfig fromBuildSettings();
};

} // namespace tavelin
