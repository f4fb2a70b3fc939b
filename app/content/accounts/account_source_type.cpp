/*
 * Translates the account protocol to and from its stored text, with xtream as the fallback in both
 * directions.
 */
#include "app/content/accounts/account_source_type.h"

namespace tavelin {

QString accountSourceTypeName(AccountSourceType type)
{
    switch (type) {
    case AccountSourceType::xtream: return QStringLiteral("xtream");
    case AccountSourceType::m3u: return QStringLiteral("m3u");
    case AccountSourceType::stalker: return QStringLiteral("stalker");
    }
    // Reached only by a value outside the enumerators, such as one cast from a number.
    return QStringLiteral("xtream");
}

QString accountSourceTypeDebugText(AccountSourceType type)
{
    return QStringLiteral("AccountSourceType.") + accountSourceTypeName(type);
}

AccountSourceType accountSourceTypeFromName(const std::optional<QString>& name)
{
    // An empty optional equals no string, so a missing name falls through to xtream; so does
    // "M3U", as the comparison is case-sensitive.
    if (name == QStringLiteral("m3u")) return AccountSourceType::m3u;
    if (name == QStringLiteral("stalker")) return AccountSourceType::stalker;
    return AccountSourceType::xtream;
}

} // namespace tavelin
