/*
 * Checks how a panel's account reply becomes a ServerInfo and what is worked out from it
 * afterwards. JSON text passes through decodeInfo into an XtreamAccountInfo, and fromAccountInfo
 * turns that into fields held mostly as optional text. Accessors such as expiresAt and
 * maxConnectionsCount then read that text back into values, so they have to cope with text that is
 * no date or number. The day count depends on the local time zone, which BerlinTime sets for the
 * whole process while its test runs. The last test goes the other way, from the decoded record
 * back to JSON.
 */
#include "app/content/decoding/json_decoder.h"
#include "app/providers/lineinfo/server_info.h"
#include "app/providers/xtream/xtream_account_info.h"

#include <gtest/gtest.h>

#include <ctime>

namespace tavelin {
namespace {

// Gives a record even for text that is no JSON at all; EmptyAndOddFields relies on that and finds
// both presence flags false.
XtreamAccountInfo decodeInfo(const char* payload)
{
    return decodeWithDiagnostics(decodeXtreamAccountInfo, QByteArray(payload)).takeValue();
}

// The marker keeps an unset field apart from one that holds empty text, which would otherwise look
// the same in a comparison.
std::string text(const std::optional<QString>& value) { return value ? value->toStdString() : "<none>"; }

TEST(ServerInfoTest, FromTheAccountReply)
{
    // Numbers arrive both as JSON numbers and as quoted text (max_connections 2, active_cons "3"),
    // and both must come out alike.
    const ServerInfo info = ServerInfo::fromAccountInfo(decodeInfo(R"({"user_info":{"username":"u","message":"Hi","auth":"1",
        "status":"Active","exp_date":"1550619710","is_trial":"0","active_cons":"3","created_at":1519083710,"max_connections":2,
        "allowed_output_formats":["m3u8","ts"]},"server_info":{"url":"panel.example","port":"8080","https_port":25463,
        "server_protocol":"http","timezone":"Europe/London","time_now":"2018-08-25 21:47:00"}})"));
    EXPECT_EQ(info.status, QStringLiteral("Active"));
    // 1550619710 is read as seconds since the epoch and written as UTC text with milliseconds.
    // created_at below is exactly 365 days less, hence the same time of day a year earlier.
    EXPECT_EQ(text(info.expDate), "2019-02-19 23:41:50.000Z");
    EXPECT_EQ(text(info.maxConnections), "2");
    EXPECT_EQ(text(info.activeCons), "3");
    EXPECT_EQ(info.auth, 1);
    EXPECT_EQ(text(info.url), "panel.example");
    EXPECT_EQ(text(info.port), "8080");
    EXPECT_EQ(text(info.createdAt), "2018-02-19 23:41:50.000Z");
    EXPECT_EQ(text(info.isTrial), "false");
    EXPECT_EQ(text(info.message), "Hi");
    EXPECT_EQ(text(info.httpsPort), "25463");
    EXPECT_EQ(text(info.serverProtocol), "http");
    EXPECT_EQ(text(info.timezone), "Europe/London");
    // The reply gives no zone with this time. It is labelled as UTC without being shifted,
    // although London is on summer time in August.
    EXPECT_EQ(text(info.timeNow), "2018-08-25 21:47:00.000Z");
    EXPECT_EQ(info.allowedOutputFormats, (QStringList{"m3u8", "ts"}));
    EXPECT_FALSE(info.channelCount);
    // Read back from the expDate text, so writing and reading must agree: 1550619710 seconds
    // become 1550619710000 milliseconds.
    EXPECT_EQ(info.expiresAt(), Instant::fromMillisecondsSinceEpoch(1550619710000));
    EXPECT_EQ(info.activeConnections(), 3);
    EXPECT_EQ(info.maxConnectionsCount(), 2);
    EXPECT_EQ(info.toString().toStdString(), "ServerInfo(status: Active, expDate: 2019-02-19 23:41:50.000Z, maxConnections: 2, "
                                             "activeCons: 3, auth: 1, url: panel.example, port: 8080)");

    // Ten digits as a number and as a text name the same expiry.
    EXPECT_EQ(ServerInfo::fromAccountInfo(decodeInfo(R"({"user_info":{"exp_date":1550619710}})")).expDate, info.expDate);
}

TEST(ServerInfoTest, EmptyAndOddFields)
{
    const XtreamAccountInfo bare = decodeInfo("<html>nope</html>");
    EXPECT_FALSE(bare.hasUserInfo);
    EXPECT_FALSE(bare.hasServerInfo);
    const ServerInfo unknown = ServerInfo::fromAccountInfo(bare);
    EXPECT_EQ(unknown.status, QStringLiteral("unknown"));
    EXPECT_EQ(unknown.toString().toStdString(),
        "ServerInfo(status: unknown, expDate: null, maxConnections: null, activeCons: null, auth: null, url: null, port: null)");

    struct AuthCase {
        const char* value;
        std::optional<int> auth;
    };
    // Numbers, booleans and quoted text in either case are understood. What cannot be read gives
    // no value instead of 0, which would be a refusal.
    for (const AuthCase& c : std::vector<AuthCase>{{"\"1\"", 1}, {"true", 1}, {"0", 0}, {"\"FALSE\"", 0}, {"\"maybe\"", std::nullopt},
             {"null", std::nullopt}}) {
        // The value is pasted in as raw JSON, so the quotes inside a case decide its type: "\"1\""
        // makes a string, "true" a boolean.
        const QByteArray payload = QByteArray(R"({"user_info":{"auth":)") + c.value + "}}";
        EXPECT_EQ(ServerInfo::fromAccountInfo(decodeInfo(payload.constData())).auth, c.auth) << c.value;
    }

    const ServerInfo noExpiry = ServerInfo::fromAccountInfo(decodeInfo(R"({"user_info":{"exp_date":null,"active_cons":"x"}})"));
    EXPECT_FALSE(noExpiry.expDate);
    EXPECT_FALSE(noExpiry.expiresAt());
    EXPECT_FALSE(noExpiry.activeConnections());
    // Fields set by hand skip the decoder, so the accessors meet text they cannot read. "2.5"
    // gives no count instead of being cut to 2.
    ServerInfo garbled;
    garbled.expDate = QStringLiteral("soon");
    garbled.maxConnections = QStringLiteral("2.5");
    EXPECT_FALSE(garbled.expiresAt());
    EXPECT_FALSE(garbled.maxConnectionsCount());
}

TEST(ServerInfoTest, WhichStatusesCountAsActive)
{
    struct Case {
        const char* status;
        bool active;
    };
    // Case and outer blanks do not matter. An unknown or empty status counts as active, so a line
    // that reports none is not taken for a dead one.
    const std::vector<Case> cases = {{"Active", true}, {"  ACTIVE ", true}, {"unknown", true}, {"UnKnown", true}, {"", true},
        {"Expired", false}, {"Banned", false}, {"Disabled", false}};
    for (const Case& c : cases) {
        ServerInfo info;
        info.status = QString::fromLatin1(c.status);
        EXPECT_EQ(info.isActive(), c.active) << c.status;
    }
    EXPECT_TRUE(ServerInfo().isActive());
}

// Runs the test body in a time zone with daylight saving, restoring the old one.
class BerlinTime {
public:
    // qgetenv returns an empty array both for an unset and for an empty variable, so whether it
    // was set is remembered separately. Both are read before the body overwrites TZ.
    BerlinTime() : previous_(qgetenv("TZ")), hadPrevious_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", "Europe/Berlin");
        // The C library keeps its own zone data, and tzset makes it read the changed variable.
        tzset();
    }
    // Runs also when a failed ASSERT leaves the test early, so later tests do not inherit the
    // Berlin zone.
    ~BerlinTime()
    {
        if (hadPrevious_) qputenv("TZ", previous_); else qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray previous_;
    bool hadPrevious_;
};

TEST(ServerInfoTest, DaysLeftCountsCalendarDays)
{
    BerlinTime berlin;
    // Reads the fields in the zone in effect, so BerlinTime has to be constructed first.
    const auto local = [](int y, int mo, int d, int h, int mi) { return *Instant::fromLocalFields(y, mo, d, h, mi); };
    struct Case {
        const char* name;
        Instant now;
        Instant expiry;
        std::int64_t days;
    };
    // Dates are compared, not hours: 23:59 to 00:30 is 31 minutes yet one day, and 08:00 to 22:00
    // is none. The spring case spans 167 hours, which divided by 24 would give 6; the autumn case
    // spans 38 hours and two dates.
    const std::vector<Case> cases = {
        {"just after midnight tomorrow", local(2024, 5, 10, 23, 59), local(2024, 5, 11, 0, 30), 1},
        {"later today", local(2024, 5, 10, 8, 0), local(2024, 5, 10, 22, 0), 0},
        {"yesterday", local(2024, 5, 10, 8, 0), local(2024, 5, 9, 22, 0), -1},
        // The week holds the 23-hour day of the spring change: still seven days.
        {"across the spring change", local(2024, 3, 30, 12, 0), local(2024, 4, 6, 12, 0), 7},
        {"across the autumn change", local(2024, 10, 26, 12, 0), local(2024, 10, 28, 1, 0), 2},
    };
    // The zone is in effect: that week is an hour short of seven whole days.
    ASSERT_EQ(local(2024, 4, 6, 0, 0).microsecondsSince(local(2024, 3, 30, 0, 0)), (7 * 24 - 1) * 3600LL * 1000000);
    for (const Case& c : cases) {
        EXPECT_EQ(daysLeft(c.expiry, c.now), c.days) << c.name;
        // The same instants held in UTC must still be counted by local date. In the first case
        // both fall on 10 May in UTC (21:59 and 22:30), so counting UTC dates would give 0 instead
        // of 1.
        EXPECT_EQ(daysLeft(c.expiry.toUtc(), c.now.toUtc()), c.days) << c.name;
    }
}

TEST(ServerInfoTest, AccountRecordsWriteBackTheirKeys)
{
    const XtreamAccountInfo info = decodeInfo(R"({"user_info":{"username":"u","exp_date":"1550619710"},"server_info":{"port":"80"}})");
    const json::object written = info.toJson();
    // The written form differs from the one read: epoch seconds come back as ISO text, and the
    // quoted port as a number.
    EXPECT_EQ(written.at("user_info").at("exp_date").as_string(), "2019-02-19T23:41:50.000Z");
    EXPECT_EQ(written.at("server_info").at("port").as_int64(), 80);
    std::vector<std::string> keys;
    for (const auto& member : written.at("user_info").as_object()) keys.emplace_back(member.key());
    // All eleven keys are written in this fixed order, although the input named only two of them.
    EXPECT_EQ(keys, (std::vector<std::string>{"username", "password", "message", "auth", "status", "exp_date", "is_trial", "active_cons",
                        "created_at", "max_connections", "allowed_output_formats"}));
}

} // namespace
} // namespace tavelin
