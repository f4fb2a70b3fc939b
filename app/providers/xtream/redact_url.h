#pragma once

#include <QString>
#include <QUrl>

namespace tavelin {

// The address with the account's credentials masked, for failure texts: path
// segments equal to the user name or password of the query, every credential
// query value and any user information become "***". A masked query value is
// written as percent escapes ("%2A%2A%2A").
QString redactUrl(const QUrl& url);

} // namespace tavelin
