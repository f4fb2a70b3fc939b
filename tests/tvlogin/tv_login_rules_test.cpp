/*
 * Checks the TV sign-in code on its way from typed or scanned text to one uniform form. A
 * parameterized suite feeds parseTvLoginCode plain texts and tavelin links and expects either
 * ABCD-1234 or no value. Separate tests hold normalizeTvLoginCode to its stricter input, the
 * status names to a round trip, and formatTvCodeInput to what a field shows for a given input. The
 * tests share nothing but the constant expected code, so they can run in any order.
 */
#include "app/tvlogin/tv_code_input_formatter.h"
#include "app/users/tvlogin/tv_login_code.h"
#include "app/users/tvlogin/tv_login_status.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

struct CodeCase {
    const char* name;
    QString text;
    std::optional<QString> code;
};

// GoogleTest finds this by argument-dependent lookup, so a failure prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.name; }

const QString kCode = QStringLiteral("ABCD-1234");

class TvLoginCodeRules : public ::testing::TestWithParam<CodeCase> {};

TEST_P(TvLoginCodeRules, ReadsTheCodeOrNothing)
{
    // The text is cut to 80 characters so that the case of over 10,000 does not flood the failure
    // message.
    EXPECT_EQ(parseTvLoginCode(GetParam().text), GetParam().code) << GetParam().text.left(80).toStdString();
}

// ÄBCD-1234 has eight characters besides its dash, so it is the letter that gets it refused, not
// the length. The names must stay unique and alphanumeric, because the lambda at the end turns
// them into test names.
INSTANTIATE_TEST_SUITE_P(TypedAndScanned, TvLoginCodeRules,
    ::testing::Values(CodeCase{"lowerCase", QStringLiteral("abcd1234"), kCode},
        CodeCase{"blanksAround", QStringLiteral("  ABCD-1234 \n"), kCode},
        CodeCase{"dashesAnywhere", QStringLiteral("AB-CD-12-34"), kCode},
        CodeCase{"sevenCharacters", QStringLiteral("ABCD123"), std::nullopt},
        CodeCase{"nineCharacters", QStringLiteral("ABCD12345"), std::nullopt},
        CodeCase{"innerBlank", QStringLiteral("ABCD 1234"), std::nullopt},
        CodeCase{"otherLetters", QStringLiteral("ÄBCD-1234"), std::nullopt},
        CodeCase{"tavelinLink", QStringLiteral("tavelin://tv-login?code=abcd-1234"), kCode},
        CodeCase{"tavelinLinkEscapedBlanks", QStringLiteral("tavelin://tv-login?code=%20abcd1234%20"), kCode},
        CodeCase{"tavelinLinkWithoutCode", QStringLiteral("tavelin://tv-login?user=abcd-1234"), std::nullopt},
        CodeCase{"tavelinLinkWithoutQuery", QStringLiteral("tavelin://tv-login"), std::nullopt},
        CodeCase{"otherScheme", QStringLiteral("https://tv-login.example?code=abcd-1234"), std::nullopt},
        CodeCase{"extraParameter", QStringLiteral("tavelin://tv-login?code=abcd-1234&next=https://evil.example"), std::nullopt},
        CodeCase{"codeTwice", QStringLiteral("tavelin://tv-login?code=abcd-1234&code=wxyz-9876"), std::nullopt},
        CodeCase{"controlCharacterInLink", QStringLiteral("tavelin://tv-login?code=abcd-1234") + QChar(0x07), std::nullopt},
        CodeCase{"controlCharacterInCode", QStringLiteral("ABCD\u00001234"), std::nullopt},
        CodeCase{"longText", QStringLiteral("tavelin://tv-login?code=abcd-1234#") + QString(10000, u'x'), std::nullopt},
        CodeCase{"empty", QString(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TvLoginCodeNormalizing, TakesOnlyCapitalsAndDigits)
{
    EXPECT_EQ(normalizeTvLoginCode(QStringLiteral("ABCD1234")), kCode);
    EXPECT_EQ(normalizeTvLoginCode(QStringLiteral("abcd1234")), std::nullopt) << "the rule itself is case-sensitive";
    EXPECT_EQ(normalizeTvLoginCode(QStringLiteral(" ABCD1234")), std::nullopt);
}

TEST(TvLoginStatusReply, ReadsEachNameAndAnyOtherWordAsExpired)
{
    // The list is written by hand: a status added to the enum goes unchecked until it is added
    // here too.
    for (const TvLoginStatus status : {TvLoginStatus::pending, TvLoginStatus::approved, TvLoginStatus::claimed, TvLoginStatus::denied, TvLoginStatus::expired}) {
        EXPECT_EQ(tvLoginStatusFromReply(tvLoginStatusName(status)), status);
    }
    EXPECT_EQ(tvLoginStatusFromReply(QStringLiteral("Approved")), TvLoginStatus::expired);
    EXPECT_EQ(tvLoginStatusFromReply(QStringLiteral("granted")), TvLoginStatus::expired);
}

struct InputCase {
    QString typed;
    QString shown;
};

TEST(TvCodeInputFormatting, KeepsEightCapitalsAndDigitsWithADash)
{
    // The dash comes with the fifth character, not after the fourth: ab12 gives AB12, ab12c gives
    // AB12-C. A pasted link is not read as a link here; its first eight letters, tavelint, fill
    // the field.
    const InputCase cases[] = {
        {QStringLiteral("ab12cd34"), QStringLiteral("AB12-CD34")},
        {QStringLiteral("AB12-CD34x"), QStringLiteral("AB12-CD34")},
        {QStringLiteral("ab1"), QStringLiteral("AB1")},
        {QStringLiteral("ab12"), QStringLiteral("AB12")},
        {QStringLiteral("ab12c"), QStringLiteral("AB12-C")},
        {QStringLiteral("-a-b-"), QStringLiteral("AB")},
        {QStringLiteral("tavelin://tv-login?code=abcd-1234"), QStringLiteral("TAVE-LINT")},
        {QStringLiteral("çé ab 12"), QStringLiteral("AB12")},
    };
    for (const InputCase& c : cases) EXPECT_EQ(formatTvCodeInput(c.typed), c.shown) << c.typed.toStdString();
}

} // namespace
} // namespace tavelin
