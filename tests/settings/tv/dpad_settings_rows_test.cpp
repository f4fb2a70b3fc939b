/*
 * Checks the TV settings rows as plain data, with no window or navigation. Both tests hand a state
 * and a translator to the row builder, then compare order, neighbours, icons, labels and actions.
 * Rows are looked up by focus id, so the ids are the fixed contract here, while expected labels
 * are mostly asked of the same translator that built the rows.
 */
#include "app/kit/localization/translator.h"
#include "app/settings/tv/dpad_settings_rows.h"
#include "platform/system/key_value_preferences.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// Every call makes a new translator over new preferences, so no locale carries over from one test
// to the next.
std::shared_ptr<Translator> english()
{
    auto translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
    translator->initialize(QStringLiteral("en_US"));
    return translator;
}

QStringList ids(const QList<DpadSettingsRow>& rows)
{
    QStringList focusIds;
    for (const DpadSettingsRow& row : rows) focusIds.append(row.focusId);
    return focusIds;
}

// The result refers into the given list, so that list must outlive it; the tests keep theirs in
// named locals. An unknown id throws, which fails the test at once instead of comparing against a
// wrong row.
const DpadSettingsRow& rowOf(const QList<DpadSettingsRow>& rows, const QString& id)
{
    for (const DpadSettingsRow& row : rows) {
        if (row.focusId == id) return row;
    }
    throw std::runtime_error("no row " + id.toStdString());
}

TEST(DpadSettingsRowsTest, TheNeighbourTableWalksEveryRowBothWays)
{
    const auto translator = english();
    struct Case {
        const char* name;
        bool hasHomeContent;
        QStringList order;
    };
    const Case cases[] = {
        {"with the home content", true,
            {"tv_set_accounts", "tv_set_refresh", "tv_set_categories", "tv_set_language", "tv_set_light_mode", "tv_set_analytics", "tv_set_logout"}},
        {"without it: no refresh row", false,
            {"tv_set_accounts", "tv_set_categories", "tv_set_language", "tv_set_light_mode", "tv_set_analytics", "tv_set_logout"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<DpadSettingsRow> rows = dpadSettingsRows({.hasHomeContent = c.hasHomeContent}, *translator);
        // Asserted, because the walk below takes its ids from the expected order and indexes by
        // it.
        ASSERT_EQ(ids(rows), c.order);
        for (qsizetype i = 0; i < c.order.size(); ++i) {
            SCOPED_TRACE(c.order[i].toStdString());
            // With seven rows, i = 0 gives tv_set_refresh below and nothing above. At i = 6,
            // tv_set_logout, 7 < 7 fails and nothing is below, so the walk must not wrap round.
            const std::optional<QString> down = i + 1 < c.order.size() ? std::optional(c.order[i + 1]) : std::nullopt;
            const std::optional<QString> up = i > 0 ? std::optional(c.order[i - 1]) : std::nullopt;
            EXPECT_EQ(dpadNeighbour(rows, c.order[i], true), down);
            EXPECT_EQ(dpadNeighbour(rows, c.order[i], false), up);
        }
        EXPECT_TRUE(rows.first().autofocus);
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const DpadSettingsRow& row) { return row.autofocus; }), 1);
        // An id that is in no row has no neighbour, rather than falling back to the first row.
        EXPECT_EQ(dpadNeighbour(rows, QStringLiteral("tv_set_nowhere"), true), std::nullopt);
    }
}

TEST(DpadSettingsRowsTest, RowsFollowRefreshLightModeConsentAndTheGuestSession)
{
    const auto translator = english();
    // Flags left out keep their defaults, which the checks below expect to mean not refreshing,
    // nothing marked and a signed-in user.
    const QList<DpadSettingsRow> idle = dpadSettingsRows({.hasHomeContent = true, .languageName = QStringLiteral("Deutsch")}, *translator);
    const QList<DpadSettingsRow> busy = dpadSettingsRows(
        {.hasHomeContent = true, .refreshing = true, .lightMode = true, .analyticsConsent = true, .guest = true}, *translator);

    EXPECT_EQ(rowOf(idle, u"tv_set_refresh"_qs).action, DpadSettingsAction::refresh);
    EXPECT_EQ(rowOf(idle, u"tv_set_refresh"_qs).icon, u"refresh"_qs);
    // The row stays in the list while refreshing, so the focus has somewhere to rest; only its
    // action is empty.
    EXPECT_EQ(rowOf(busy, u"tv_set_refresh"_qs).action, std::nullopt) << "selecting it while refreshing does nothing";
    EXPECT_EQ(rowOf(busy, u"tv_set_refresh"_qs).icon, u"hourglass_empty"_qs);
    EXPECT_EQ(rowOf(busy, u"tv_set_refresh"_qs).label, translator->t(u"settings_refresh_running"_qs));

    EXPECT_EQ(rowOf(idle, u"tv_set_language"_qs).label, translator->t(u"settings_language"_qs) + u"  ·  Deutsch"_qs);
    EXPECT_FALSE(rowOf(idle, u"tv_set_light_mode"_qs).marked);
    EXPECT_TRUE(rowOf(busy, u"tv_set_light_mode"_qs).marked);
    EXPECT_EQ(rowOf(busy, u"tv_set_light_mode"_qs).icon, u"flash_on"_qs);
    EXPECT_FALSE(rowOf(idle, u"tv_set_analytics"_qs).marked);
    EXPECT_TRUE(rowOf(busy, u"tv_set_analytics"_qs).marked);
    EXPECT_TRUE(rowOf(busy, u"tv_set_analytics"_qs).label.endsWith(translator->t(u"tv_on"_qs)));

    EXPECT_EQ(rowOf(idle, u"tv_set_logout"_qs).action, DpadSettingsAction::signOut);
    EXPECT_EQ(rowOf(idle, u"tv_set_logout"_qs).label, translator->t(u"tv_settings_logout"_qs));
    EXPECT_EQ(rowOf(busy, u"tv_set_logout"_qs).action, DpadSettingsAction::signIn);
    EXPECT_EQ(rowOf(busy, u"tv_set_logout"_qs).label, translator->t(u"button_sign_in_or_register"_qs));
    // The idle list has the home content, so the refresh row is covered here too.
    for (const DpadSettingsRow& row : idle) {
        EXPECT_FALSE(row.compact);
        EXPECT_NE(row.label, row.focusId) << "every label is a translated text";
    }
}

} // namespace
} // namespace tavelin
