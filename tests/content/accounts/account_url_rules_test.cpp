/*
 * Feeds pasted account text through the rules that turn it into a draft and checks the outcome,
 * which is either a refusal with a message key or a draft with user, password, URL and source
 * type. Table rows pair an input with an Expected built by refused, playlist, portal or panelLink,
 * and expectOutcome compares the two. The second test calls the helper rules for server addresses,
 * HTTP links and panel links directly, and covers hosts, ports and brackets there.
 */
#include "app/content/accounts/account_url_rules.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

struct Expected {
    // Set for a refusal, in which case the other fields are not compared.
    std::optional<std::string> messageKey;
    std::string username;
    std::string password;
    std::string url;
    AccountSourceType sourceType = AccountSourceType::m3u;
};

// Holds the rule that an outcome has a message key or a draft, never both. A failed ASSERT leaves
// just this helper, so the caller's loop goes on to its next row.
void expectOutcome(const AccountDraftOutcome& outcome, const Expected& expected)
{
    if (expected.messageKey) {
        ASSERT_TRUE(outcome.messageKey);
        EXPECT_FALSE(outcome.draft);
        EXPECT_EQ(outcome.messageKey->toStdString(), *expected.messageKey);
        return;
    }
    // The streamed text is evaluated only when the assertion fails, which is when messageKey is
    // set, so the dereference is valid.
    ASSERT_FALSE(outcome.messageKey) << outcome.messageKey->toStdString();
    ASSERT_TRUE(outcome.draft);
    EXPECT_EQ(outcome.draft->username.toStdString(), expected.username);
    EXPECT_EQ(outcome.draft->password.toStdString(), expected.password);
    EXPECT_EQ(outcome.draft->url.toStdString(), expected.url);
    EXPECT_EQ(outcome.draft->sourceType, expected.sourceType);
}

Expected refused(const char* key) { return Expected{std::string(key), {}, {}, {}}; }
Expected playlist(const char* url) { return Expected{std::nullopt, {}, {}, url, AccountSourceType::m3u}; }
// A portal has no login of its own: the MAC address is stored as the username and the password
// stays empty.
Expected portal(const char* mac, const char* url) { return Expected{std::nullopt, mac, {}, url, AccountSourceType::stalker}; }
Expected panelLink(const char* user, const char* password, const char* base)
{
    return Expected{std::nullopt, user, password, base, AccountSourceType::xtream};
}

// Guide files are told by the end of the path, in any case and also under .gz; epg.xml in the
// query of list.m3u does not count. Credentials are percent-decoded and the username trimmed, so
// %20bob%20 gives bob and p%26w gives p&w.
TEST(AccountUrlRulesTest, PastedInput)
{
    struct Case {
        const char* text;
        bool macEnabled;
        Expected expected;
    };
    const std::vector<Case> cases = {
        {"", true, refused("validation_m3u_url_required")},
        {"   \t ", false, refused("validation_m3u_url_required")},
        {"portal.example:8080/c/ 00:1a:79:ab:cd:ef", true, portal("00:1A:79:AB:CD:EF", "http://portal.example:8080/c/")},
        {"00:1A:79:AB:CD:EF, http://portal.example/c", true, portal("00:1A:79:AB:CD:EF", "http://portal.example/c")},
        {"https://portal.example/c;00:1a:79:00:00:01", true, portal("00:1A:79:00:00:01", "https://portal.example/c")},
        {"00:1a:79:00:00:01 | portal.example", true, portal("00:1A:79:00:00:01", "http://portal.example")},
        // The same paste without the portal switch is never a portal.
        {"http://portal.example/c 00:1a:79:ab:cd:ef", false, playlist("http://portal.example/c 00:1a:79:ab:cd:ef")},
        {"http://portal.example/c 00-1a-79-ab-cd-ef", true, playlist("http://portal.example/c 00-1a-79-ab-cd-ef")},
        {"portal.example 00-1a-79-ab-cd-ef", true, refused("validation_m3u_url_invalid")},
        {"00:1A:79:AB:CD:EF", true, refused("validation_m3u_url_invalid")},
        {"http://panel.example:8080/get.php?username=bob&password=pw&type=m3u_plus", false,
            panelLink("bob", "pw", "http://panel.example:8080")},
        {"https://panel.example/player_api.php?username=%20bob%20&password=p%26w", false, panelLink("bob", "p&w", "https://panel.example")},
        {"http://panel.example/?username=bob&password=pw", false, panelLink("bob", "pw", "http://panel.example")},
        {"http://panel.example/whatever.PHP?username=bob&password=pw", false, panelLink("bob", "pw", "http://panel.example")},
        {"http://panel.example/get.php?username=bob", false, playlist("http://panel.example/get.php?username=bob")},
        {"http://panel.example/list.m3u?username=bob&password=pw", false, playlist("http://panel.example/list.m3u?username=bob&password=pw")},
        {"  http://cdn.example/list.m3u8  ", false, playlist("http://cdn.example/list.m3u8")},
        {"http://guide.example/epg.XML", false, refused("validation_m3u_is_epg_url")},
        {"http://guide.example/epg.xml.gz", false, refused("validation_m3u_is_epg_url")},
        {"http://cdn.example/list.m3u?guide=epg.xml", false, playlist("http://cdn.example/list.m3u?guide=epg.xml")},
        {"rtmp://cdn.example/live", false, refused("validation_m3u_url_invalid")},
        {"just words", false, refused("validation_m3u_url_invalid")},
    };
    for (const Case& c : cases) {
        // Names the pasted text, since the messages from expectOutcome do not say which row
        // failed.
        SCOPED_TRACE(c.text);
        expectOutcome(parseAccountInput(QString::fromUtf8(c.text), QStringLiteral(" My list "), c.macEnabled), c.expected);
    }
    EXPECT_EQ(parseAccountInput(QStringLiteral("http://a.example/l.m3u"), QStringLiteral(" My list "), false).draft->name,
        QStringLiteral("My list"));
    // A name of blanks alone leaves the draft unnamed instead of storing an empty name.
    EXPECT_FALSE(parseAccountInput(QStringLiteral("http://a.example/l.m3u"), QStringLiteral("  "), false).draft->name);
}

TEST(AccountUrlRulesTest, ServerAddressesAndLinks)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // A bare host needs a dot to pass, so localhost is refused with or without a port. The scheme
    // is optional and outer blanks are ignored.
    const std::vector<Case> servers = {{"10.0.0.5:8080", true}, {"panel.example", true}, {"https://panel.example:2083/", true},
        {" http://panel.example ", true}, {"localhost", false}, {"localhost:8080", false}, {"", false}, {"   ", false}};
    for (const Case& c : servers) {
        EXPECT_EQ(isValidServerUrl(QString::fromLatin1(c.text)), c.valid) << c.text;
    }

    // Unlike the server rule, this one wants the scheme spelled out but takes a host without a
    // dot; a scheme with no host behind it fails.
    const std::vector<Case> http = {{"http://a.example", true}, {"https://a", true}, {"ftp://a.example", false}, {"a.example", false},
        {"http://", false}};
    for (const Case& c : http) {
        EXPECT_EQ(isHttpUrl(QString::fromLatin1(c.text)), c.valid) << c.text;
    }

    EXPECT_EQ(detectXtreamUrl(QStringLiteral("http://p.example:25461/panel_api.php?username=a&password=b")),
        (XtreamLinkParts{QStringLiteral("http://p.example:25461"), QStringLiteral("a"), QStringLiteral("b")}));
    // An IPv6 literal keeps its brackets; the scheme's own port is dropped.
    for (const auto& [link, base] : {std::pair{"http://[2001:db8::5]:8080/get.php?username=a&password=b", "http://[2001:db8::5]:8080"},
             std::pair{"http://p.example:80/player_api.php?username=a&password=b", "http://p.example"},
             std::pair{"https://[2001:db8::5]:443/?username=a&password=b", "https://[2001:db8::5]"}}) {
        EXPECT_EQ(detectXtreamUrl(QString::fromLatin1(link)), (XtreamLinkParts{QString::fromLatin1(base), QStringLiteral("a"), QStringLiteral("b")}))
            << link;
    }
    // The password decodes to a single blank and counts as absent. In the next two, /sub/ is
    // neither the root nor a .php page, and rtsp is not an HTTP scheme.
    EXPECT_FALSE(detectXtreamUrl(QStringLiteral("http://p.example/get.php?username=a&password=%20")));
    EXPECT_FALSE(detectXtreamUrl(QStringLiteral("http://p.example/sub/?username=a&password=b")));
    EXPECT_FALSE(detectXtreamUrl(QStringLiteral("rtsp://p.example/get.php?username=a&password=b")));

    expectOutcome(m3uEditDraft(QString(), QStringLiteral("x")), refused("validation_m3u_url_invalid"));
    // Editing is more lenient than pasting: an .xml address, which parseAccountInput refuses as a
    // guide, is accepted here after trimming.
    expectOutcome(m3uEditDraft(QStringLiteral(" http://g.example/epg.xml "), QStringLiteral("x")), playlist("http://g.example/epg.xml"));
}

} // namespace
} // namespace tavelin
