#pragma once

#include <QString>

#include <optional>

namespace tavelin {

// Which protocol a provider account speaks. The member's name is its text in
// every stored form.
enum class AccountSourceType { xtream, m3u, stalker };

QString accountSourceTypeName(AccountSourceType type);
// The debug text, "AccountSourceType.xtream".
QString accountSourceTypeDebugText(AccountSourceType type);
// The member whose name equals the text exactly; anything else is xtream.
AccountSourceType accountSourceTypeFromName(const std::optional<QString>& name);

} // namespace tavelin
