/*
 * Checks the account form's rules and the account card's texts with tables of inputs and expected
 * results. A form case goes through buildAccountDraft(), which answers with either a message key
 * and the field at fault or a finished draft; expectOutcome() compares that answer with an
 * Expected made by refused() or draft(). The card tests call the address and expiry functions
 * directly, with a fixed time and language.
 */
#include "app/accounts/account_card_info.h"
#include "app/accounts/account_form_rules.h"
#include "app/kit/localization/translator.h"
#include "platform/system/key_value_preferences.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using Field = AccountFormField;

// One shape for both outcomes: with a key, only key and field are compared; without one, the four
// draft parts count. refused() leaves the draft parts at their defaults, which expectOutcome()
// does not look at in that case.
struct Expected {
    // A refusal: its key and field.
    std::optional<std::string> key;
    Field field = Field::none;
    // A draft: its parts.
    std::string username;
    std::string password;
    std::string url;
    AccountSourceType type = AccountSourceType::xtream;
};

Expected refused(const char* key, Field field) { return Expected{std::string(key), field}; }
Expected draft(const char* username, const char* password, const char* url, AccountSourceType type)
{
    return Expected{std::nullopt, Field::none, username, password, url, type};
}

AccountFormInput typed(const QString& username, const QString& password, const QString& serverUrl)
{
    AccountFormInput input;
    input.username = username;
    input.password = password;
    input.serverUrl = serverUrl;
    return input;
}
// The text alone is not enough: mode tells buildAccountDraft() to read m3uUrl instead of the typed
// fields.
AccountFormInput pasted(const QString& text)
{
    AccountFormInput input;
    input.m3uUrl = text;
    input.mode = AccountInputMode::m3u;
    return input;
}

// An ASSERT here ends this helper only, not the calling test, so a table loop goes on to its next
// case after a mismatch.
void expectOutcome(const AccountFormOutcome& outcome, const Expected& expected)
{
    if (expected.key) {
        ASSERT_TRUE(outcome.messageKey) << "accepted: " << outcome.draft->url.toStdString();
        EXPECT_FALSE(outcome.draft);
        EXPECT_EQ(outcome.messageKey->toStdString(), *expected.key);
        EXPECT_EQ(accountFormFieldName(outcome.field), accountFormFieldName(expected.field));
        return;
    }
    // The text after the assertion is evaluated only when it fails, and then messageKey holds a
    // value to read.
    ASSERT_FALSE(outcome.messageKey) << outcome.messageKey->toStdString();
    ASSERT_TRUE(outcome.draft);
    EXPECT_EQ(outcome.draft->username.toStdString(), expected.username);
    EXPECT_EQ(outcome.draft->password.toStdString(), expected.password);
    EXPECT_EQ(outcome.draft->url.toStdString(), expected.url);
    EXPECT_EQ(outcome.draft->sourceType, expected.type);
}

// 21 characters before, 10000 in the middle and 4 after make 10025: an address whose length alone
// has to refuse it.
const QString kLong = QStringLiteral("http://lists.example/") + QString(10000, u'a') + QStringLiteral(".m3u");

TEST(AccountFormRulesTest, TypedPanelFields)
{
    using T = AccountSourceType;
    const std::vector<std::pair<AccountFormInput, Expected>> cases = {
        {typed({}, {}, {}), refused("validation_username_required", Field::username)},
        {typed(QStringLiteral("bob"), QStringLiteral("   "), QStringLiteral("panel.example")), refused("validation_password_required", Field::password)},
        {typed(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("  ")), refused("validation_server_url_required", Field::serverUrl)},
        {typed(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("localhost:8080")), refused("validation_server_url_invalid", Field::serverUrl)},
        {typed(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("http://my panel.example")),
            refused("validation_address_has_spaces", Field::serverUrl)},
        {typed(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("file://host.example/etc")),
            refused("validation_url_scheme_unsupported", Field::serverUrl)},
        {typed(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("javascript:alert(1)")),
            refused("validation_url_scheme_unsupported", Field::serverUrl)},
        {typed(QString(300, u'u'), QStringLiteral("pw"), QStringLiteral("panel.example")), refused("validation_input_too_long", Field::username)},
        {typed(QStringLiteral("bob"), QStringLiteral("pw"), kLong), refused("validation_input_too_long", Field::serverUrl)},
        // Blanks around the values go; an address without a scheme is kept as typed.
        {typed(QStringLiteral(" bob "), QStringLiteral(" p w "), QStringLiteral(" 10.0.0.5:8080 ")), draft("bob", "p w", "10.0.0.5:8080", T::xtream)},
        {typed(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("https://panel.example:2083/")),
            draft("bob", "pw", "https://panel.example:2083/", T::xtream)},
    };
    for (const auto& [input, expected] : cases) {
        // Cut to 60 and 20 characters, because the row with kLong would otherwise put 10025
        // characters into its failure message.
        SCOPED_TRACE(input.serverUrl.left(60).toStdString() + " / " + input.username.left(20).toStdString());
        expectOutcome(buildAccountDraft(input, std::nullopt, true), expected);
    }
    AccountFormInput named = typed(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("panel.example"));
    named.name = QStringLiteral("  ");
    EXPECT_FALSE(buildAccountDraft(named, std::nullopt, true).draft->name) << "a blank name is left to the default";
    named.name = QStringLiteral(" Living room ");
    EXPECT_EQ(buildAccountDraft(named, std::nullopt, true).draft->name, QStringLiteral("Living room"));
}

TEST(AccountFormRulesTest, PastedLinks)
{
    using T = AccountSourceType;
    struct Case {
        const char* text;
        bool macEnabled;
        Expected expected;
    };
    const std::vector<Case> cases = {
        {"http://lists.example/a.m3u", true, draft("", "", "http://lists.example/a.m3u", T::m3u)},
        {"http://panel.example:8080/get.php?username=bob&password=pw", true, draft("bob", "pw", "http://panel.example:8080", T::xtream)},
        {"http://portal.example/c/ 00:1a:79:ab:cd:ef", true, draft("00:1A:79:AB:CD:EF", "", "http://portal.example/c/", T::stalker)},
        // A MAC address in another notation is explained, not tried as a playlist.
        {"http://portal.example/c/ 00-1A-79-AB-CD-EF", true, refused("validation_mac_address_format", Field::m3uUrl)},
        {"001a.79ab.cdef, portal.example/c/", true, refused("validation_mac_address_format", Field::m3uUrl)},
        {"http://portal.example/c/ 00-1A-79-AB-CD-EF", false, refused("validation_address_has_spaces", Field::m3uUrl)},
        {"http://portal.example/c/ extra 00:1A:79:AB:CD:EF", true, refused("validation_address_has_spaces", Field::m3uUrl)},
        {"http://lists.example/my list.m3u", true, refused("validation_address_has_spaces", Field::m3uUrl)},
        {"file:///home/me/list.m3u", true, refused("validation_url_scheme_unsupported", Field::m3uUrl)},
        {"javascript:alert(document.cookie)", true, refused("validation_url_scheme_unsupported", Field::m3uUrl)},
        {"rtmp://cdn.example/live", true, refused("validation_url_scheme_unsupported", Field::m3uUrl)},
        {"file://portal.example/c/ 00:1A:79:AB:CD:EF", true, refused("validation_url_scheme_unsupported", Field::m3uUrl)},
        {"lists.example/a.m3u", true, refused("validation_m3u_url_invalid", Field::m3uUrl)},
        {"   ", true, refused("validation_m3u_url_required", Field::m3uUrl)},
        {"http://guide.example/epg.xml.gz", true, refused("validation_m3u_is_epg_url", Field::m3uUrl)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expectOutcome(buildAccountDraft(pasted(QString::fromUtf8(c.text)), std::nullopt, c.macEnabled), c.expected);
    }
    expectOutcome(buildAccountDraft(pasted(kLong), std::nullopt, true), refused("validation_input_too_long", Field::m3uUrl));
    AccountFormInput longName = pasted(QStringLiteral("http://lists.example/a.m3u"));
    longName.name = QString(10000, u'n');
    // The address is one accepted above; the name alone turns the draft into a refusal that points
    // at the name field.
    expectOutcome(buildAccountDraft(longName, std::nullopt, true), refused("validation_input_too_long", Field::name));
}

// An edited account is described by the fields of its kind, and keeps it.
TEST(AccountFormRulesTest, EditedAccountsKeepTheirKind)
{
    using T = AccountSourceType;
    const QString portal = QStringLiteral("http://portal.example/stalker_portal/c/");
    struct Case {
        const char* label;
        AccountFormInput input;
        T editing;
        Expected expected;
    };
    const std::vector<Case> cases = {
        {"playlist", typed({}, {}, QStringLiteral(" http://lists.example/b.m3u ")), T::m3u, draft("", "", "http://lists.example/b.m3u", T::m3u)},
        {"playlist without address", typed({}, {}, {}), T::m3u, refused("validation_m3u_url_invalid", Field::serverUrl)},
        {"playlist with blanks", typed({}, {}, QStringLiteral("http://lists.example/b c.m3u")), T::m3u,
            refused("validation_address_has_spaces", Field::serverUrl)},
        {"portal", typed(QStringLiteral("00:1a:79:12:34:56"), {}, portal), T::stalker,
            draft("00:1A:79:12:34:56", "", "http://portal.example/stalker_portal/c/", T::stalker)},
        {"portal without MAC", typed({}, {}, portal), T::stalker, refused("validation_mac_required", Field::username)},
        {"portal with a dashed MAC", typed(QStringLiteral("00-1A-79-12-34-56"), {}, portal), T::stalker,
            refused("validation_mac_address_format", Field::username)},
        {"portal without portal path", typed(QStringLiteral("00:1A:79:12:34:56"), {}, QStringLiteral("http://portal.example/")), T::stalker,
            refused("validation_portal_url_invalid", Field::serverUrl)},
        {"portal without address", typed(QStringLiteral("00:1A:79:12:34:56"), {}, {}), T::stalker,
            refused("validation_server_url_required", Field::serverUrl)},
        {"panel", typed(QStringLiteral("bob"), {}, QStringLiteral("panel.example")), T::xtream, refused("validation_password_required", Field::password)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AccountFormInput input = c.input;
        // What the playlist input still holds does not count while editing.
        input.mode = AccountInputMode::m3u;
        // A valid playlist on another host: if mode still won over the kind being edited, the
        // drafts would carry this address and the refusals would not come.
        input.m3uUrl = QStringLiteral("http://elsewhere.example/x.m3u");
        expectOutcome(buildAccountDraft(input, c.editing, true), c.expected);
    }
}

TEST(AccountFormRulesTest, SchemesAndPorts)
{
    // A colon alone does not make a scheme: in "panel.example:8080" it starts a port. Capitals do
    // not matter either, and an empty text has no scheme to complain about.
    for (const char* text : {"panel.example:8080", "10.0.0.5:8080/path", "http://a.example", "HTTPS://a.example", "localhost", ""}) {
        EXPECT_FALSE(hasUnsupportedScheme(QString::fromLatin1(text))) << text;
    }
    // Some of these have no "//", as "data:text/html,x" shows, so looking for "://" alone would
    // miss them.
    for (const char* text : {"file:/etc/passwd", "javascript:void(0)", "data:text/html,x", "ftp://a.example", "smb://host/share"}) {
        EXPECT_TRUE(hasUnsupportedScheme(QString::fromLatin1(text))) << text;
    }
}

TEST(AccountCardInfoTest, Addresses)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"http://10.0.0.5:8080", "10.0.0.5:8080"},
        {"http://10.0.0.5", "10.0.0.5"},
        {"http://panel.example:80/", "panel.example"},
        {"https://[2001:db8::5]:8443", "[2001:db8::5]:8443"},
        {"http://lists.example/get.php?username=a&password=b", "lists.example"},
        {"not a url", "not a url"},
        {"10.0.0.5:8080", "10.0.0.5:8080"},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(accountCardAddress(QString::fromLatin1(url)), QString::fromLatin1(shown)) << url;
}

TEST(AccountCardInfoTest, ExpiryAndConnectionLines)
{
    Translator translator(std::make_shared<InMemoryPreferences>());
    translator.initialize(QStringLiteral("en_US"));
    const Instant now = Instant::fromLocalFields(2026, 1, 15, 12, 0).value();
    // The expiry times and now are both built from local fields, so "today" and "tomorrow" do not
    // depend on the machine's time zone.
    const auto at = [](int day, int hour, int minute) { return serverInfoTimeText(Instant::fromLocalFields(2026, 1, day, hour, minute).value()); };
    const auto info = [](const QString& status, std::optional<QString> expiry) {
        ServerInfo line;
        line.status = status;
        line.expDate = std::move(expiry);
        return line;
    };
    struct Case {
        const char* label;
        ServerInfo line;
        const char* expiry;
        bool error;
    };
    // Days are counted by the calendar, not in blocks of 24 hours: from January 15, 12:00, the
    // 16th at 00:30 is tomorrow though only 12.5 hours away, and the 20th at 08:00 is 5 days off
    // though only 4 days and 20 hours pass. The status can make the line an error by itself: a
    // banned one with its date still ahead, a disabled one with no date at all. An unknown status
    // does not.
    const std::vector<Case> cases = {
        {"later today", info(QStringLiteral("Active"), at(15, 23, 59)), "Expires today (Jan 15, 2026)", false},
        {"tomorrow", info(QStringLiteral("Active"), at(16, 0, 30)), "Expires tomorrow (Jan 16, 2026)", false},
        {"in five days", info(QStringLiteral("active"), at(20, 8, 0)), "Expires on Jan 20, 2026 (in 5 days)", false},
        {"a minute ago", info(QStringLiteral("Active"), at(15, 11, 59)), "Expired on Jan 15, 2026", true},
        {"banned", info(QStringLiteral("Banned"), at(20, 8, 0)), "Expired on Jan 20, 2026", true},
        {"unknown status", info(QStringLiteral("unknown"), at(20, 8, 0)), "Expires on Jan 20, 2026 (in 5 days)", false},
        {"no expiry", info(QStringLiteral("Active"), std::nullopt), "No expiry date", false},
        {"unreadable expiry", info(QStringLiteral("Active"), QStringLiteral("soon")), "No expiry date", false},
        {"disabled without expiry", info(QStringLiteral("Disabled"), std::nullopt), "No expiry date", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const AccountPanelInfoLines lines = accountPanelInfoLines(c.line, now, translator);
        EXPECT_EQ(lines.expiry.toStdString(), c.expiry);
        EXPECT_EQ(lines.expiryIsError, c.error);
        EXPECT_TRUE(lines.connections.isEmpty());
    }

    ServerInfo counted = info(QStringLiteral("Active"), at(20, 8, 0));
    counted.maxConnections = QStringLiteral("5");
    counted.activeCons = QStringLiteral("many");
    // A maximum alone is not enough: with "many" as the active count the whole line is dropped
    // instead of showing half of it.
    EXPECT_TRUE(accountPanelInfoLines(counted, now, translator).connections.isEmpty());
    counted.activeCons = QStringLiteral("1");
    EXPECT_EQ(accountPanelInfoLines(counted, now, translator).connections, QStringLiteral("Connections: 1 of 5"));

    translator.setLocale(QStringLiteral("de_DE"));
    // The same data after a language switch: date order, month name and day count all follow the
    // translator.
    EXPECT_EQ(accountPanelInfoLines(counted, now, translator).expiry, QStringLiteral("Läuft am 20. Jan. 2026 ab (in 5 Tagen)"));
}

} // namespace
} // namespace tavelin
