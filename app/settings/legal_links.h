#pragma once

#include "app/core/json.h"

#include <QCoroTask>
#include <QString>

namespace tavelin {

inline const QString kPrivacyUrlKey = QStringLiteral("privacy_url");
inline const QString kTermsUrlKey = QStringLiteral("terms_url");

// A legal link longer than this is not opened: no real page needs one.
inline constexpr qsizetype kMaxLegalUrlLength = 2048;

// The configuration's text under the key when it is one and not empty, else
// the default.
QString readLegalUrl(const json::object& flags, const QString& key, const QString& defaultUrl);

// The built-in legal pages on the product site; without one, on the
// service's own address.
QString defaultPrivacyUrl();
QString defaultTermsUrl();

// Over the configuration the app works with now.
QString readPrivacyUrl();
QString readTermsUrl();

// Hands the link to the desktop; false when it was refused there or here
// (not https, no host, too long).
QCoro::Task<bool> openLegalLink(QString url);

} // namespace tavelin
