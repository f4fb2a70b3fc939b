/*
 * Builds the texts of an account's card: a short address from the stored URL, and the expiry and
 * connection lines from a panel's server info. The caller passes in the current time, so the
 * expired, today and tomorrow cases are all judged against the same instant.
 */
#include "app/accounts/account_card_info.h"

#include "app/core/message_key.h"
#include "app/core/uri.h"
#include "app/kit/localization/date_formats.h"
#include "app/kit/localization/translator.h"

namespace tavelin {

QString accountCardAddress(const QString& url)
{
    const std::optional<QUrl> parsed = parseUriSafely(url);
    if (!parsed || parsed->host().isEmpty()) return url;
    QString address = authorityHost(*parsed);
    // A scheme's own port is no port of the address, as everywhere else.
    const int port = parsed->port();
    const int defaultPort = parsed->scheme() == u"https" ? 443 : parsed->scheme() == u"http" ? 80 : -1;
    if (port != -1 && port != defaultPort) address += u':' + QString::number(port);
    return address;
}

AccountPanelInfoLines accountPanelInfoLines(const ServerInfo& info, const Instant& now, const Translator& translator)
{
    AccountPanelInfoLines lines;
    const std::optional<Instant> expiry = info.expiresAt();
    if (!expiry) {
        lines.expiry = translator.t(messageKey(u"account_no_expiry"));
    } else {
        const QString date = formatDateSkeleton(expiry->toQDateTime().toLocalTime(), QStringLiteral("yMMMd"), translator.locale());
        const std::int64_t days = daysLeft(*expiry, now);
        const QVariantMap dateOnly{{QStringLiteral("date"), date}};
        // Tested before the day count, so an inactive line whose date lies ahead still reads as
        // expired. An expiry equal to now counts as past.
        if (!info.isActive() || !expiry->isAfter(now)) {
            lines.expiry = translator.t(messageKey(u"account_expired_on"), dateOnly);
        } else if (days <= 0) {
            lines.expiry = translator.t(messageKey(u"account_expires_today"), dateOnly);
        } else if (days == 1) {
            lines.expiry = translator.t(messageKey(u"account_expires_tomorrow"), dateOnly);
        } else {
            lines.expiry = translator.t(messageKey(u"account_expires_in"), {{QStringLiteral("date"), date}, {QStringLiteral("days"), QString::number(days)}});
        }
    }
    // Worked out apart from the text, because a line without an expiry date can still be inactive:
    // it then shows the no-expiry text as an error.
    lines.expiryIsError = !info.isActive() || (expiry && !expiry->isAfter(now));

    const std::optional<std::int64_t> active = info.activeConnections();
    const std::optional<std::int64_t> max = info.maxConnectionsCount();
    if (active && max) {
        lines.connections = translator.t(messageKey(u"account_connections"),
            {{QStringLiteral("active"), QString::number(*active)}, {QStringLiteral("max"), QString::number(*max)}});
    }
    return lines;
}

} // namespace tavelin
