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

TEST_P(RedactionTest, MasksWhatIsSecretAndKeepsTheRest)
{
    const RedactionCase& c = GetParam();
    EXPECT_EQ(redactSensitiveText(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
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
    [](const ::testing::TestParamInfo<RedactionCase>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

} // namespace
} // namespace tavelin
