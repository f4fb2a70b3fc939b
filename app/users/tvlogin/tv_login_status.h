#pragma once

#include <QString>

namespace tavelin {

// Where the service stands with a TV's sign-in request.
enum class TvLoginStatus { pending, approved, claimed, denied, expired };

// The member whose name the reply is, exactly; any other text is expired.
TvLoginStatus tvLoginStatusFromReply(const QString& reply);
QString tvLoginStatusName(TvLoginStatus status);

} // namespace tavelin
