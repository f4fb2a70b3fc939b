#include "app/core/redaction.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tavelin {
namespace {

struct RedactionCase {
    const char* name;
    const char* input;
    const char* expected;
};

class RedactionTest : public ::testing::TestWithParam<RedactionCase> {};

std::string caseName(const ::testing::TestParamInfo<RedactionCase>& info)
{
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

TEST_P(RedactionTest, MasksWhatIsSecretAndKeepsTheRest)
{
    const RedactionCase& c = GetParam();
    EXPECT_EQ(redactSensitiveText(QString::fromUtf8(c.input)).toStdString(), std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Patterns, RedactionTest, ::testing::Values(
    // URL credentials are masked as credentials, not as an e-mail address.
    RedactionCase{"url credentials", "GET http://bob:s3cret@panel.tv:8080/get.php failed",
        "GET http://***:***@panel.tv:8080/get.php failed"},
    RedactionCase{"url credentials, any scheme case", "RTMP://bob:pw@host/x", "RTMP://***:***@host/x"},
    RedactionCase{"stream path", "http://panel.tv:80/live/bob/pw/123.ts", "http://panel.tv:80/live/***/***/123.ts"},
    RedactionCase{"stream path upper case", "/MOVIE/bob/pw/9.mkv", "/MOVIE/***/***/9.mkv"},
    RedactionCase{"timeshift path", "/timeshift/u/p/60/2024-01-01:10-00/5.ts", "/timeshift/***/***/60/2024-01-01:10-00/5.ts"},
    RedactionCase{"short stream url", "http://panel.tv/bob/pw/4711", "http://panel.tv/***/***/4711"},
    RedactionCase{"short stream url with extension", "open http://panel.tv/bob/pw/4711.m3u8 now", "open http://panel.tv/***/***/4711.m3u8 now"},
    RedactionCase{"short path without numeric id stays", "http://panel.tv/images/logos/a.png", "http://panel.tv/images/logos/a.png"},
    RedactionCase{"query secrets", "player_api.php?username=bob&password=pw&action=get_live_streams",
        "player_api.php?username=***&password=***&action=get_live_streams"},
    RedactionCase{"query secrets any case", "x?Token=abc&PWD=1&other=2", "x?Token=***&PWD=***&other=2"},
    RedactionCase{"form body", "user=bob pass=pw auth=zz", "user=*** pass=*** auth=***"},
    RedactionCase{"authorization with bearer", "Authorization: Bearer abc.def", "Authorization: ***"},
    RedactionCase{"authorization json", R"({"authorization":"xyz"})", R"({"authorization":"***"})"},
    RedactionCase{"json secrets", R"({"password":"pw","refresh_token":"rt","name":"n"})",
        R"({"password":"***","refresh_token":"***","name":"n"})"},
    RedactionCase{"map secrets", "apikey: k1, secret: s2", "apikey: ***, secret: ***"},
    RedactionCase{"jwt", "token eyJhbGciOi.eyJzdWIi.sig-_9 end", "token ***.***.*** end"},
    RedactionCase{"jwt is case-sensitive", "EYJhbGciOi.eyJzdWIi.sig", "EYJhbGciOi.eyJzdWIi.sig"},
    RedactionCase{"email", "mail ana.maria+tv@example.co.uk sent", "mail ***@*** sent"},
    RedactionCase{"mac mixed case", "mac 00:1A:79:aB:cD:eF ok", "mac **:**:**:**:**:** ok"},
    RedactionCase{"nothing to mask", "Loaded 1200 channels from 3 categories.", "Loaded 1200 channels from 3 categories."}),
    caseName);

// Forms that reach logs, crash reports and analytics in practice and that the
// masks above let through, whole or in part.
INSTANTIATE_TEST_SUITE_P(LeakedForms, RedactionTest, ::testing::Values(
    RedactionCase{"passwd parameter", "login?passwd=hunter2&x=1", "login?passwd=***&x=1"},
    RedactionCase{"pw parameter", "get.php?pw=hunter2", "get.php?pw=***"},
    RedactionCase{"api_key parameter", "epg?api_key=k-123&day=1", "epg?api_key=***&day=1"},
    RedactionCase{"apikey parameter", "rest/v1/accounts?apikey=k-123", "rest/v1/accounts?apikey=***"},
    RedactionCase{"secret parameter", "client_id=7&secret=s3cr3t", "client_id=7&secret=***"},
    RedactionCase{"refresh_token parameter", "grant_type=refresh_token&refresh_token=rt-1", "grant_type=refresh_token&refresh_token=***"},
    RedactionCase{"id_token parameter", "callback#id_token=abc.def", "callback#id_token=***"},
    RedactionCase{"service password parameter", R"({"p_email":"x","p_password":"hunter2"})", R"({"p_email":"x","p_password":"***"})"},
    RedactionCase{"service password in a query", "rpc/create_account?p_password=hunter2", "rpc/create_account?p_password=***"},
    RedactionCase{"json token", R"({"token":"tok-1","expires_in":3600})", R"({"token":"***","expires_in":3600})"},
    RedactionCase{"json pass", R"({'pass': 'hunter2'})", R"({'pass': '***'})"},
    RedactionCase{"json number token", R"({"token": 123456})", R"({"token": ***})"},
    RedactionCase{"blanks around the sign", "password = hunter2 and user = bob", "password = *** and user = ***"},
    RedactionCase{"quoted value with a blank", R"({"password":"correct horse"})", R"({"password":"***"})"},
    RedactionCase{"quoted value with a comma", R"({"secret":"a,b","n":1})", R"({"secret":"***","n":1})"},
    RedactionCase{"quoted value with an escaped quote", R"({"password":"a"b c"})", R"({"password":"***"})"},
    RedactionCase{"quoted parameter value", R"(password="correct horse" ok)", R"(password="***" ok)"},
    RedactionCase{"percent-encoded query", "url=http%3A%2F%2Fpanel.tv%2Fget.php%3Fusername%3Dbob%26password%3Dhunter2%26type%3Dm3u",
        "url=http%3A%2F%2Fpanel.tv%2Fget.php%3Fusername%3D***%26password%3D***%26type%3Dm3u"},
    RedactionCase{"percent-encoded url credentials", "src=http%3A%2F%2Fbob%3Ahunter2%40panel.tv%2Fx", "src=http%3A%2F%2F***%3A***%40panel.tv%2Fx"},
    RedactionCase{"percent-encoded e-mail", "next=%2Fhome%3Femail%3Dana.maria%40example.com", "next=%2Fhome%3Femail%3D***@***"},
    RedactionCase{"percent-encoded mac", "portal?mac=00%3A1A%3A79%3AaB%3Acd%3AEF&x=1", "portal?mac=**:**:**:**:**:**&x=1"},
    RedactionCase{"bare bearer", R"(-H "Bearer abc.DEF-123_x=" sent)", R"(-H "Bearer ***" sent)"},
    RedactionCase{"basic authorization", "Authorization: Basic dXNlcjpwdw== sent", "Authorization: *** sent"},
    RedactionCase{"bearer authorization keeps the next word", "Authorization: Bearer abc failed", "Authorization: *** failed"},
    RedactionCase{"api key header", "X-Api-Key: k-123 sent", "X-Api-Key: *** sent"},
    RedactionCase{"mac with dashes", "box 00-1A-79-ab-CD-ef ready", "box **:**:**:**:**:** ready"},
    // The account deletion's mailed code and the proof it is exchanged for.
    RedactionCase{"mailed code in a body", R"({"operation":"verify","code":"123456"})", R"({"operation":"verify","code":"***"})"},
    RedactionCase{"mailed code as a number", R"({'code': 123456, 'n': 1})", R"({'code': ***, 'n': 1})"},
    RedactionCase{"step-up proof in a reply", R"({"proof":"pr-9f2c 1"})", R"({"proof":"***"})"},
    RedactionCase{"step-up proof parameter", R"({"p_step_up_proof":"pr-9f2c"} and p_step_up_proof=pr-9f2c)",
        R"({"p_step_up_proof":"***"} and p_step_up_proof=***)"},
    RedactionCase{"service error codes stay", R"({"code":"42501","message":"denied"} {"code":422} {"code":"PGRST116"} code 1234567)",
        R"({"code":"42501","message":"denied"} {"code":422} {"code":"PGRST116"} code 1234567)"},
    // The e-mail mask takes the host along; the password is what matters.
    RedactionCase{"password holding an at sign", "GET http://bob:p@ss@panel.tv:8080/get.php failed", "GET http://***:***@***:8080/get.php failed"},
    RedactionCase{"password holding a slash", "GET http://bob:pa/ss@panel.tv/get.php failed", "GET http://***:***@***/get.php failed"},
    // What must stay as it is.
    RedactionCase{"port and e-mail in a path", "http://panel.tv:8080/users/ana@example.com/x", "http://panel.tv:8080/users/***@***/x"},
    RedactionCase{"ids, dates and plain words", "id 5f0e9c1a-0000-4000-8000-000000000001 on 2024-01-01 10-00, token_type=bearer",
        "id 5f0e9c1a-0000-4000-8000-000000000001 on 2024-01-01 10-00, token_type=bearer"},
    RedactionCase{"a plain stream url", "http://panel.tv:8080/live/1.ts", "http://panel.tv:8080/live/1.ts"}),
    caseName);

// A long run that a mask takes up must neither leave that run in clear nor
// stop the mask for the rest of the text.
TEST(RedactionOfLongRuns, EveryMaskHoldsAtAnyLength)
{
    constexpr int kRepeats = 100000;
    struct Case {
        const char* name;
        const char* before;
        const char* unit;
        const char* after;
        const char* expected;
    };
    const Case cases[] = {
        {"dotted run, then an e-mail address", "x@", "a.", "a mail joe@mail.example.com", "***@*** mail ***@***"},
        {"quoted value with blanks", "pass=\"", "a b", "\" user=bob", "pass=\"***\" user=***"},
        {"single-quoted value with blanks", "pass='", "a b", "' user=bob", "pass='***' user=***"},
        {"quoted value of escaped quotes", R"({"password":")", R"(a\")", R"("} joe@mail.example.com)", R"({"password":"***"} ***@***)"},
        {"percent-encoded value of escapes", "get.php%3Fpassword%3D", "%2F", "%26type%3Dm3u", "get.php%3Fpassword%3D***%26type%3Dm3u"},
        {"percent-encoded dotted run, then an address", "next=x%40", "a.", "a then ana%40example.com", "next=***@*** then ***@***"},
    };
    for (const Case& c : cases) {
        const QString text = QLatin1String(c.before) + QString::fromLatin1(c.unit).repeated(kRepeats) + QLatin1String(c.after);
        const QString masked = redactSensitiveText(text);
        // A failure shows how the text begins and ends, not all of it.
        EXPECT_TRUE(masked == QLatin1String(c.expected))
            << c.name << ": " << masked.left(60).toStdString() << " ... " << masked.right(60).toStdString();
    }
}

} // namespace
} // namespace tavelin
