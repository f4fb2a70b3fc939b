/*
 * Pins down how accounts are identified and stored. An endpoint's URL is normalised by source type
 * and joins the type and user in the account key, so the tests fix both the exact hash and which
 * changes leave it alone. One account is carried into its cached form and its backend row, written
 * as JSON, read back and compared, and altered copies of a good row show what the reader refuses
 * and what it fills in. The remaining tests cover default names and the source type label.
 */
#include "app/content/accounts/provider_account.h"
#include "app/content/accounts/selected_account_lookup.h"
#include "app/core/errors.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// The password is fixed because neither the normalised URL nor the key depends on it.
ProviderEndpoint endpoint(const char* url, AccountSourceType type = AccountSourceType::xtream, const char* user = "bob")
{
    return ProviderEndpoint(QString::fromUtf8(user), QStringLiteral("pw"), QString::fromUtf8(url), type);
}

TEST(ProviderEndpointTest, NormalisedUrl)
{
    struct Case {
        const char* url;
        AccountSourceType type;
        const char* normalized;
    };
    // In the xtream and stalker rows the scheme and host go to lower case, the scheme's own port,
    // login, query and fragment are dropped, and one trailing slash is cut, so x// keeps one. The
    // path keeps its case. Text with no host is trimmed and lowered as a whole. The m3u row is
    // trimmed and nothing else, so host case and token survive.
    const Case cases[] = {
        {" HTTP://Panel.Example.COM:80/ ", AccountSourceType::xtream, "http://panel.example.com"},
        {"https://panel.example.com:443/api/", AccountSourceType::xtream, "https://panel.example.com/api"},
        {"http://panel.example.com:8080/x//", AccountSourceType::xtream, "http://panel.example.com:8080/x/"},
        {"http://bob:pw@panel.example.com/Path?x=1#f", AccountSourceType::stalker, "http://panel.example.com/Path"},
        {"  JustAWord ", AccountSourceType::xtream, "justaword"},
        {" http://Host.TV/List.m3u?Token=A ", AccountSourceType::m3u, "http://Host.TV/List.m3u?Token=A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(endpoint(c.url, c.type).normalizedUrl(), QString::fromUtf8(c.normalized)) << c.url;
    }
}

// Category boxes are named after this key, so a change in normalisation or in the order of the
// parts would leave stored data unreachable. The literal hash catches such a change, which
// comparing two computed keys would not.
TEST(ProviderEndpointTest, AccountKeyIsTheSha1OfTypeUrlAndUser)
{
    // sha1("xtream|http://panel.example.com|bob")
    EXPECT_EQ(endpoint("http://panel.example.com").accountKey(), QStringLiteral("8be58d4c94a6d46700f4acf699882c63c27eb1da"));

    const QString key = endpoint("http://panel.example.com").accountKey();
    for (const char* same : {"http://PANEL.example.com", "http://panel.example.com/", "http://panel.example.com:80", " http://panel.example.com "}) {
        EXPECT_EQ(endpoint(same).accountKey(), key) << same;
    }
    // A changed password keeps the key, so data cached under it is still found.
    EXPECT_EQ(ProviderEndpoint(QStringLiteral("bob"), QStringLiteral("changed"), QStringLiteral("http://panel.example.com"), AccountSourceType::xtream).accountKey(), key);
    // Port 8080, https, another type and the capital in Bob each give a different key; the user
    // name, unlike the host, is compared with its case.
    for (const ProviderEndpoint& other : {endpoint("http://panel.example.com:8080"), endpoint("https://panel.example.com"),
             endpoint("http://panel.example.com", AccountSourceType::stalker), endpoint("http://panel.example.com", AccountSourceType::xtream, "Bob")}) {
        EXPECT_NE(other.accountKey(), key) << other.url().toStdString();
    }
    // Playlists are keyed by their exact URL.
    const QString m3u = endpoint("http://host.tv/list.m3u", AccountSourceType::m3u).accountKey();
    EXPECT_NE(endpoint("http://HOST.tv/list.m3u", AccountSourceType::m3u).accountKey(), m3u);
    EXPECT_NE(endpoint("http://host.tv/list.m3u/", AccountSourceType::m3u).accountKey(), m3u);
    EXPECT_NE(endpoint("http://host.tv/list.m3u?a=1", AccountSourceType::m3u).accountKey(), m3u);
}

TEST(AccountSourceTypeTest, NamesReadExactly)
{
    EXPECT_EQ(accountSourceTypeFromName(QStringLiteral("m3u")), AccountSourceType::m3u);
    EXPECT_EQ(accountSourceTypeFromName(QStringLiteral("stalker")), AccountSourceType::stalker);
    // Names match by exact case, and one that is not recognised, or absent, falls back to xtream.
    EXPECT_EQ(accountSourceTypeFromName(QStringLiteral("M3U")), AccountSourceType::xtream);
    EXPECT_EQ(accountSourceTypeFromName(std::nullopt), AccountSourceType::xtream);
    EXPECT_EQ(accountSourceTypeDebugText(AccountSourceType::stalker), QStringLiteral("AccountSourceType.stalker"));
}

// The quote in the password exercises JSON escaping, and the microseconds in the creation time
// would be lost by a form that rounds to milliseconds. The dereference needs the literal date to
// be valid.
ProviderAccount sampleAccount(std::optional<Instant> lastUsed)
{
    return ProviderAccount(QStringLiteral("acc-1"), QStringLiteral("Living room"),
        ProviderEndpoint(QStringLiteral("bob"), QStringLiteral("p\"w"), QStringLiteral("http://panel.tv"), AccountSourceType::m3u),
        *Instant::fromUtcFields(2024, 1, 2, 3, 4, 5, 678901), lastUsed);
}

TEST(AccountRecordsTest, JsonFormsKeepKeyOrderAndRoundTrip)
{
    const ProviderAccount account = sampleAccount(Instant::fromUtcFields(2024, 5, 6, 7, 8, 9));
    const CachedAccount cached = CachedAccount::fromAccount(account);
    // Compared byte for byte, so key order counts. Fractions take six digits when there are
    // microseconds, as in .678901, and three otherwise, as in .000.
    EXPECT_EQ(serializeJson(cached.toJson()),
        QByteArray(R"({"id":"acc-1","name":"Living room","username":"bob","password":"p\"w","url":"http://panel.tv","sourceType":"m3u",)"
                   R"("createdAt":"2024-01-02T03:04:05.678901Z","lastUsedAt":"2024-05-06T07:08:09.000Z"})"));
    EXPECT_EQ(CachedAccount::fromJson(cached.toJson()), cached);

    const RemoteAccountRow row = RemoteAccountRow::fromAccount(sampleAccount(std::nullopt));
    // The row uses snake-case keys and writes an unset last use as an explicit null instead of
    // leaving the key out.
    EXPECT_EQ(serializeJson(row.toJson()),
        QByteArray(R"({"id":"acc-1","name":"Living room","username":"bob","password":"p\"w","url":"http://panel.tv","source_type":"m3u",)"
                   R"("created_at":"2024-01-02T03:04:05.678901Z","last_used_at":null})"));
    EXPECT_EQ(RemoteAccountRow::fromJson(row.toJson()), row);

    const ProviderAccount back = ProviderAccount::fromRecord(row);
    // The key covers type, URL and user in one comparison. Whole accounts would differ, since the
    // row came from a sample with no last use.
    EXPECT_EQ(back.endpoint().accountKey(), account.endpoint().accountKey());
    EXPECT_EQ(back.createdAt(), account.createdAt());
}

TEST(AccountRecordsTest, ReadersRefuseMissingOrWrongFields)
{
    const json::object good = RemoteAccountRow::fromAccount(sampleAccount(std::nullopt)).toJson();
    // This helper and the next work on a copy, so each case differs from the good row in a single
    // field.
    auto without = [&](std::string_view key) {
        json::object o = good;
        o.erase(key);
        return o;
    };
    auto with = [&](std::string_view key, json::value v) {
        json::object o = good;
        o[key] = std::move(v);
        return o;
    };
    EXPECT_THROW(RemoteAccountRow::fromJson(without("created_at")), AppError);
    EXPECT_THROW(RemoteAccountRow::fromJson(with("name", 5)), AppError);
    EXPECT_THROW(RemoteAccountRow::fromJson(with("created_at", "not a date")), AppError);
    // Null is accepted for the last use, but text that is not a date is still refused.
    EXPECT_THROW(RemoteAccountRow::fromJson(with("last_used_at", "garbage")), AppError);
    // The source type is the lenient field: absent or in the wrong case, it reads as xtream and
    // nothing is thrown.
    EXPECT_EQ(RemoteAccountRow::fromJson(without("source_type")).sourceType, AccountSourceType::xtream);
    EXPECT_EQ(RemoteAccountRow::fromJson(with("source_type", "STALKER")).sourceType, AccountSourceType::xtream);
    // Backend rows carry an offset and read as UTC.
    const auto row = RemoteAccountRow::fromJson(with("last_used_at", "2024-05-06T10:08:09.5+03:00"));
    // 10:08:09.5 at +03:00 is 07:08:09.5 in UTC; the last argument is the half second in
    // microseconds.
    EXPECT_EQ(row.lastUsedAt, Instant::fromUtcFields(2024, 5, 6, 7, 8, 9, 500000));
}

TEST(AccountRecordsTest, CopyWithKeepsIdCreationAndLastUsed)
{
    const Instant used = *Instant::fromUtcFields(2024, 5, 6);
    const ProviderAccount account = sampleAccount(used);
    const ProviderAccount renamed = account.copyWith(QStringLiteral("Bedroom"));
    EXPECT_EQ(renamed.name(), QStringLiteral("Bedroom"));
    EXPECT_EQ(renamed.id(), account.id());
    EXPECT_EQ(renamed.lastUsedAt(), used);
    // An argument of nullopt keeps the current value, so just the last use moves.
    EXPECT_EQ(account.copyWith(std::nullopt, std::nullopt, used.addSeconds(1)).lastUsedAt(), used.addSeconds(1));
    EXPECT_EQ(CachedAccount::fromAccount(account).withLastUsed(used.addSeconds(5)).lastUsedAt, used.addSeconds(5));
}

TEST(DefaultAccountNameTest, HostOrTheTextItself)
{
    // The host comes back in lower case, while text without one is used unchanged.
    EXPECT_EQ(defaultAccountName(QStringLiteral("http://Lists.Example.TV/get.php?x=1")), QStringLiteral("lists.example.tv"));
    EXPECT_EQ(defaultAccountName(QStringLiteral("my playlist")), QStringLiteral("my playlist"));
}

TEST(SelectedAccountLookupTest, TheSourceTypeLabelIsNoneWithoutAnAccount)
{
    const auto account = [](AccountSourceType type) {
        return ProviderAccount(QStringLiteral("1"), QStringLiteral("Mine"),
            ProviderEndpoint(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("http://h"), type), Instant(), std::nullopt);
    };
    const struct {
        const char* name;
        SelectedAccountLookup lookup;
        QString sourceType;
    } cases[] = {
        {"no lookup", {}, QStringLiteral("none")},
        {"no account", [] () -> QCoro::Task<Result<std::optional<ProviderAccount>>> {
             co_return Result<std::optional<ProviderAccount>>::success(std::nullopt);
         }, QStringLiteral("none")},
        {"lookup fails", [] () -> QCoro::Task<Result<std::optional<ProviderAccount>>> {
             // A failed lookup gives the same label as having no account; its error text does not
             // show.
             co_return Result<std::optional<ProviderAccount>>::failure(QStringLiteral("offline"));
         }, QStringLiteral("none")},
        {"m3u account", [account] () -> QCoro::Task<Result<std::optional<ProviderAccount>>> {
             co_return Result<std::optional<ProviderAccount>>::success(account(AccountSourceType::m3u));
         }, QStringLiteral("m3u")},
    };
    for (const auto& c : cases) {
        // A lambda coroutine keeps its captures in the closure and not in its own frame, so the
        // closure must live until the task ends. The case array holds it past runTask.
        EXPECT_EQ(testing::runTask(currentSourceTypeLabel(c.lookup)), c.sourceType) << c.name;
    }
}

} // namespace
} // namespace tavelin
