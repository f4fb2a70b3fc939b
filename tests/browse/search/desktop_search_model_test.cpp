/*
 * Tests the desktop search field's model alone, with hand-driven time and recent terms kept in
 * memory. The model holds two values that move apart: the field text, which changes with every
 * edit, and the query, which follows 200 ms after the last edit. Picking a term or clearing the
 * field sets both at once and drops an edit still waiting. Recent terms pass through a controller
 * to the shared store, where the tests preset and inspect them.
 */
#include "app/browse/search/desktop_search_model.h"

#include "tests/browse/search/recent_terms_fakes.h"
#include "tests/support/manual_scheduler.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;

class DesktopSearchModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each published state adds the query of that moment, so an unwanted publication shows as
        // an extra entry and silence as an empty list.
        QObject::connect(model.get(), &StateHolderBase::stateChanged, [this] { queries.append(model->query()); });
    }
    // Runs the timers that fall due within the given time, then delivers the events they may have
    // posted.
    void after(Milliseconds time)
    {
        scheduler->advance(time);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<testing::RecentTermsStore> store = std::make_shared<testing::RecentTermsStore>();
    std::shared_ptr<testing::ManualScheduler> scheduler = std::make_shared<testing::ManualScheduler>();
    // Its initialiser uses store and scheduler, so it has to stay declared after them.
    std::unique_ptr<DesktopSearchModel> model = std::make_unique<DesktopSearchModel>(testing::recentOver(store), scheduler);
    QStringList queries;
};

TEST_F(DesktopSearchModelTest, TheQueryFollowsTypingAfterAPause)
{
    model->setQueryDebounced(QStringLiteral("a"));
    after(100ms);
    model->setQueryDebounced(QStringLiteral(" ab "));
    EXPECT_EQ(model->fieldText(), QStringLiteral(" ab ")) << "the field follows every edit";
    // The second edit started the pause anew: 299 ms after the first edit nothing has been
    // published, and the next millisecond completes 200 ms after the second. The query is trimmed,
    // the field is not.
    after(199ms);
    EXPECT_TRUE(queries.isEmpty());
    after(1ms);
    EXPECT_EQ(queries, QStringList{QStringLiteral("ab")});

    model->setQueryDebounced(QStringLiteral("   "));
    after(200ms);
    EXPECT_EQ(model->query(), QString()) << "blanks are the empty query";
}

TEST_F(DesktopSearchModelTest, ClearingDropsAQueryStillWaitingForItsPause)
{
    model->setQueryDebounced(QStringLiteral("matrix"));
    after(100ms);
    model->clear();
    EXPECT_EQ(model->fieldText(), QString());
    EXPECT_EQ(model->cursorPosition(), 0);
    // The wait goes well past the moment when "matrix" would have been due. The one entry in
    // queries comes from the clear itself.
    after(500ms);
    EXPECT_EQ(queries, QStringList{QString()}) << "the text typed before the clear never comes back";

    model->setFocused(true);
    model->setQueryDebounced(QStringLiteral("dune"));
    model->clearAndUnfocus();
    after(500ms);
    EXPECT_EQ(model->query(), QString());
    EXPECT_FALSE(model->isFocused());
}

TEST_F(DesktopSearchModelTest, RecentTermsAreRecordedOnLeavingPickingAndSubmitting)
{
    model->setFocused(true);
    model->setQueryDebounced(QStringLiteral("a"));
    model->setFocused(false);
    EXPECT_TRUE(model->recentTerms().isEmpty()) << "a single letter is not kept";

    model->setFocused(true);
    // No time passes before the focus leaves, so it is the text of the field that gets recorded,
    // not the delayed query. Two letters are enough, one is not.
    model->setQueryDebounced(QStringLiteral("ab"));
    model->setFocused(false);
    EXPECT_EQ(model->recentTerms(), QStringList{QStringLiteral("ab")});

    model->setQueryDebounced(QStringLiteral("matrix"));
    model->recordCurrentText();
    model->setQueryDebounced(QStringLiteral("zz"));
    // "ab" is already kept, so picking it moves it ahead of "matrix" without a second entry. "zz"
    // is replaced before anything records it.
    model->selectTerm(QStringLiteral("ab"));
    EXPECT_EQ(model->query(), QStringLiteral("ab")) << "a picked term applies at once";
    EXPECT_EQ(model->fieldText(), QStringLiteral("ab"));
    EXPECT_EQ(model->cursorPosition(), 2);
    EXPECT_EQ(model->recentTerms(), (QStringList{QStringLiteral("ab"), QStringLiteral("matrix")}));
    after(500ms);
    EXPECT_EQ(model->query(), QStringLiteral("ab")) << "the typing before the pick was dropped";

    // Together with "ab" and "matrix" this makes 14 different terms, of which the newest 12 are
    // kept.
    for (int i = 0; i < 12; ++i) model->selectTerm(QStringLiteral("term ") + QString::number(i));
    EXPECT_EQ(model->recentTerms().size(), 12);
    EXPECT_FALSE(model->recentTerms().contains(QStringLiteral("ab")));
    // Terms that differ only in case count as one: the new spelling goes to the front and the old
    // one disappears.
    model->selectTerm(QStringLiteral("TERM 3"));
    EXPECT_EQ(model->recentTerms().first(), QStringLiteral("TERM 3"));
    EXPECT_EQ(model->recentTerms().filter(QStringLiteral("term 3"), Qt::CaseInsensitive).size(), 1);

    model->clearRecentTerms();
    EXPECT_TRUE(model->recentTerms().isEmpty());
}

TEST_F(DesktopSearchModelTest, AStoredListIsShownAndAFailureKeepsTheTerms)
{
    store->stored = RecentSearches({QStringLiteral("dune"), QStringLiteral("alien")});
    // A second model is needed because the fixture's own was built while the store was still
    // empty, and the list is taken over at construction.
    DesktopSearchModel fresh(testing::recentOver(store), scheduler);
    EXPECT_EQ(fresh.recentTerms(), (QStringList{QStringLiteral("dune"), QStringLiteral("alien")}));
    // From here on recording fails, so "heat" must not enter the list, and the terms already shown
    // must not vanish either.
    store->failing = true;
    fresh.selectTerm(QStringLiteral("heat"));
    EXPECT_EQ(fresh.recentTerms(), (QStringList{QStringLiteral("dune"), QStringLiteral("alien")}));
}

TEST_F(DesktopSearchModelTest, NothingIsPublishedAfterClose)
{
    model->setQueryDebounced(QStringLiteral("ab"));
    // Closing has to cancel the waiting "ab" as well as silence later changes, which is why time
    // passes before the next pick.
    model->close();
    after(500ms);
    model->selectTerm(QStringLiteral("cd"));
    EXPECT_TRUE(queries.isEmpty());
    EXPECT_TRUE(store->stored.terms().contains(QStringLiteral("cd"))) << "the store still records; only the closed model stays quiet";
    EXPECT_TRUE(model->recentTerms().isEmpty());
}

} // namespace
} // namespace tavelin
