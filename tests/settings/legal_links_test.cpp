/*
 * Checks how the address of a legal page is chosen from a parsed configuration and which addresses
 * are passed on to the desktop. Opening goes through a fake launcher in the service locator, which
 * records what it was given and can be told to refuse.
 */
#include "app/core/service_locator.h"
#include "app/settings/legal_links.h"
#include "tests/root/gate/fake_url_launcher.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::runTask;

TEST(LegalLinksTest, ATextThatIsNotEmptyOverridesTheBuiltInPage)
{
    // Differs from the configured address, so the result shows which of the two was used.
    const QString fallback = QStringLiteral("https://site.example/legal/terms");
    const struct {
        const char* config;
        QString expected;
    } cases[] = {
        {R"({"terms_url": "https://tavelin.example/terms"})", QStringLiteral("https://tavelin.example/terms")},
        {R"({"terms_url": ""})", fallback},
        {R"({"terms_url": 12})", fallback},
        {R"({"terms_url": null})", fallback},
        {R"({})", fallback},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readLegalUrl(parseJson(c.config).as_object(), kTermsUrlKey, fallback), c.expected) << c.config;
    }
    EXPECT_TRUE(defaultPrivacyUrl().endsWith(QStringLiteral("/legal/privacy-policy")));
    EXPECT_TRUE(defaultTermsUrl().endsWith(QStringLiteral("/legal/terms")));
}

// Whatever the configuration names, only an https page of sensible length
// reaches the desktop.
TEST(LegalLinksTest, OnlyAnHttpsPageOfSensibleLengthIsHandedToTheDesktop)
{
    auto launcher = std::make_shared<testing::FakeUrlLauncher>();
    ServiceLocator::instance().registerSingleton<UrlLauncher>(launcher);
    // An https address of 10,024 characters, so only its length can be the reason for the refusal.
    const QString longPage = QStringLiteral("https://tavelin.example/") + QString(10000, u'a');
    for (const QString& refused : {QStringLiteral("javascript:alert(1)"), QStringLiteral("file:///etc/passwd"), QStringLiteral("http://tavelin.example/terms"),
             longPage, QStringLiteral("/legal/terms"), QString()}) {
        EXPECT_FALSE(runTask(openLegalLink(refused))) << refused.left(40).toStdString();
    }
    EXPECT_TRUE(launcher->opened.isEmpty());

    EXPECT_TRUE(runTask(openLegalLink(QStringLiteral("https://tavelin.example/terms"))));
    EXPECT_EQ(launcher->opened, QList<QUrl>{QUrl(QStringLiteral("https://tavelin.example/terms"))});
    // The address is fine this time; the false comes from the launcher's own answer.
    launcher->accepts = false;
    EXPECT_FALSE(runTask(openLegalLink(QStringLiteral("https://tavelin.example/privacy")))) << "the desktop refused it";
    // The locator is shared by the whole process, so the fake must not stay in it for later tests.
    ServiceLocator::instance().reset();
}

} // namespace
} // namespace tavelin
