/*
 * Translates between reply texts and statuses by searching one table from either side.
 */
#include "app/users/tvlogin/tv_login_status.h"

#include <array>
#include <utility>

namespace tavelin {
namespace {

// A new status needs a row here: without one its reply would read as expired and its name would
// come out empty.
constexpr std::array<std::pair<TvLoginStatus, const char16_t*>, 5> kNames{{
    {TvLoginStatus::pending, u"pending"},
    {TvLoginStatus::approved, u"approved"},
    {TvLoginStatus::claimed, u"claimed"},
    {TvLoginStatus::denied, u"denied"},
    {TvLoginStatus::expired, u"expired"},
}};

} // namespace

TvLoginStatus tvLoginStatusFromReply(const QString& reply)
{
    for (const auto& [status, name] : kNames) {
        if (reply == QStringView(name)) return status;
    }
    return TvLoginStatus::expired;
}

QString tvLoginStatusName(TvLoginStatus status)
{
    for (const auto& [member, name] : kNames) {
        if (member == status) return QString::fromUtf16(name);
    }
    // Reached only by a status that has no row in the table.
    return {};
}

} // namespace tavelin
