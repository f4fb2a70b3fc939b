/*
 * Checks the recent-search list at two levels: first the plain RecentSearches value, with its term
 * rules and its JSON form, then the record, get and clear use cases over a repository, a store and
 * a box. Each helper call makes a new use case, so what lasts between calls sits in the
 * repository, the store or the box. The tests also plant and read raw box values under one fixed
 * record key, which lets them compare the exact stored text and feed in text that cannot be read.
 */
#include "app/catalog/search/recent_searches_use_cases.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using testing::BoxTestEnvironment;
using testing::LogCapture;
using testing::runTask;

TEST(RecentSearchesTest, WithTermAndWithout)
{
    QStringList twelve;
    // Counts down so that the list is newest first, with "term 12" in front and "term 1" last.
    // Twelve is the limit: recording "term 13" keeps mid(0, 11), which is "term 12" to "term 2",
    // and drops "term 1".
    for (int i = 12; i >= 1; --i) twelve.append(QStringLiteral("term %1").arg(i));
    struct Case {
        const char* name;
        QStringList before;
        QString term;
        QStringList after;
    };
    // An old term matches regardless of case, and the spelling just given wins: "ALIEN" recorded
    // over Dune, Alien gives ALIEN, Dune.
    const std::vector<Case> cases = {
        {"trimmed, in front", {QStringLiteral("Dune")}, QStringLiteral("  Matrix \t"), {QStringLiteral("Matrix"), QStringLiteral("Dune")}},
        {"other case replaces", {QStringLiteral("Matrix"), QStringLiteral("Dune")}, QStringLiteral("matrix"), {QStringLiteral("matrix"), QStringLiteral("Dune")}},
        {"moved to front", {QStringLiteral("Dune"), QStringLiteral("Alien")}, QStringLiteral("ALIEN"), {QStringLiteral("ALIEN"), QStringLiteral("Dune")}},
        {"blank changes nothing", {QStringLiteral("Dune")}, QStringLiteral("   "), {QStringLiteral("Dune")}},
        {"thirteenth drops the oldest", twelve, QStringLiteral("term 13"), QStringList{QStringLiteral("term 13")} + twelve.mid(0, 11)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecentSearches(c.before).withTerm(c.term).terms(), c.after) << c.name;
    }
    // This list holds two spellings of one term, which recording would have merged; a single
    // removal takes out both.
    EXPECT_EQ(RecentSearches({QStringLiteral("Matrix"), QStringLiteral("Dune"), QStringLiteral("matrix")}).without(QStringLiteral("MATRIX")).terms(),
        QStringList{QStringLiteral("Dune")});
    // Unlike recording, removing does not trim.
    EXPECT_EQ(RecentSearches({QStringLiteral("Dune")}).without(QStringLiteral(" Dune")).terms(), QStringList{QStringLiteral("Dune")});
}

TEST(RecentSearchesTest, Reading)
{
    const auto read = [](const char* text) { return RecentSearches::fromJson(parseJson(QByteArray(text)).as_object()).terms(); };
    EXPECT_EQ(read(R"({"terms":["b","a"]})"), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    // A "terms" value that is no list, or none at all, reads as empty, but one wrong element
    // inside a list throws. The store test with ["ok",7] further down depends on that difference.
    EXPECT_EQ(read(R"({"terms":"Matrix"})"), QStringList());
    EXPECT_EQ(read(R"({})"), QStringList());
    EXPECT_THROW(read(R"({"terms":["a",3]})"), AppError);
    EXPECT_EQ(serializeJson(RecentSearches({QStringLiteral("x")}).toJson()), QByteArray(R"({"terms":["x"]})"));
}

class RecentSearchesUseCaseTest : public ::testing::Test {
protected:
    BoxTestEnvironment env;
    LogCapture log;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<RecentSearchesStore> store;
    std::shared_ptr<RecentSearchesRepository> repository;

    void SetUp() override
    {
        // The locator is shared by the whole process, so TearDown resets it to keep this reader
        // out of the next test.
        registerRecordReader<RecentSearches>(ServiceLocator::instance());
        build();
    }
    void TearDown() override { ServiceLocator::instance().reset(); }

    // Called again after env.restart(), this stands for a second run of the program: the old store
    // and repository are replaced, so terms found then must come from the box.
    void build()
    {
        store = std::make_shared<RecentSearchesStore>(logger, env.opener);
        repository = std::make_shared<RecentSearchesRepository>(store, logger);
    }

    Result<QStringList> record(const std::optional<QString>& term) { return runTask(RecordRecentSearch(repository, logger).call(term)); }
    Result<QStringList> get() { return runTask(GetRecentSearches(repository, logger).call()); }
    Result<QStringList> clear() { return runTask(ClearRecentSearches(repository, logger).call()); }
    std::optional<BoxValue> stored() { return runTask(store->box())->get(QStringLiteral("RecentSearches-11ffbf9b510648da")); }
};

TEST_F(RecentSearchesUseCaseTest, RecordReadAndClearThroughTheEncryptedBox)
{
    // Nothing stored yet is a success with an empty list, not a failure.
    EXPECT_EQ(get(), Result<QStringList>::success(QStringList()));
    record(QStringLiteral(" Matrix "));
    EXPECT_EQ(record(QStringLiteral("Dune")), Result<QStringList>::success({QStringLiteral("Dune"), QStringLiteral("Matrix")}));
    EXPECT_EQ(runTask(store->box())->name(), QStringLiteral("RecentSearches"));
    EXPECT_EQ(stored(), BoxValue(QStringLiteral(R"({"terms":["Dune","Matrix"]})")));

    env.restart();
    build();
    EXPECT_EQ(get(), Result<QStringList>::success({QStringLiteral("Dune"), QStringLiteral("Matrix")}));
    EXPECT_EQ(runTask(store->remove(QStringLiteral("matrix"))).terms(), QStringList{QStringLiteral("Dune")});
    EXPECT_EQ(clear(), Result<QStringList>::success(QStringList()));
    // Clearing keeps the record and writes an empty list into it; the key is not removed.
    EXPECT_EQ(stored(), BoxValue(QStringLiteral(R"({"terms":[]})")));
}

TEST_F(RecentSearchesUseCaseTest, BlankOrMissingTermOnlyReads)
{
    // A stored form that a write would not reproduce, so any write shows.
    const BoxValue original(QStringLiteral(R"({"terms":["Dune"],"from":"an older run"})"));
    runTask(runTask(store->box())->put(QStringLiteral("RecentSearches-11ffbf9b510648da"), original));
    EXPECT_EQ(record(QStringLiteral("  ")), Result<QStringList>::success({QStringLiteral("Dune")}));
    EXPECT_EQ(record(std::nullopt), Result<QStringList>::success({QStringLiteral("Dune")}));
    EXPECT_EQ(stored(), original);
}

TEST_F(RecentSearchesUseCaseTest, UnreadableStoredRecordIsReplacedByTheNextTerm)
{
    // One text is no JSON at all, the other is valid JSON with a wrong element. The second round
    // overwrites the good record left by the first.
    for (const QString& bad : {QStringLiteral("{broken"), QStringLiteral(R"({"terms":["ok",7]})")}) {
        runTask(runTask(store->box())->put(QStringLiteral("RecentSearches-11ffbf9b510648da"), bad));
        log.clear();
        EXPECT_EQ(get(), Result<QStringList>::success(QStringList()));
        EXPECT_EQ(record(QStringLiteral("Alien")), Result<QStringList>::success({QStringLiteral("Alien")}));
        // One line comes from get and one from record, which has to read the old list before it
        // can add to it. So get alone leaves the bad record in place.
        EXPECT_EQ(log.linesContaining(QStringLiteral("[@RecentSearchesStore] Recent searches record unreadable, starting afresh: ")).size(), 2);
        EXPECT_EQ(get(), Result<QStringList>::success({QStringLiteral("Alien")}));
    }
}

TEST_F(RecentSearchesUseCaseTest, StoreFailureIsLoggedAndAnsweredAsFailure)
{
    // A folder where the box file should be: the box cannot be opened.
    ASSERT_TRUE(QDir().mkpath(env.pathOf(QStringLiteral("RecentSearches"))));
    struct Case {
        const char* operation;
        std::function<Result<QStringList>()> run;
    };
    const std::vector<Case> cases = {
        {"read", [this] { return get(); }},
        {"record", [this] { return record(QStringLiteral("Dune")); }},
        {"clear", [this] { return clear(); }},
    };
    for (const Case& c : cases) {
        // Cleared in each round, so that the count of one below belongs to this operation alone.
        log.clear();
        const Result<QStringList> result = c.run();
        EXPECT_EQ(result.errorMessage(), QStringLiteral("Recent searches %1 failed").arg(QLatin1String(c.operation)));
        EXPECT_EQ(log.linesContaining(QStringLiteral("[@RecentSearchesRepository] Recent searches %1 failed: ").arg(QLatin1String(c.operation))).size(), 1);
    }
}

} // namespace
} // namespace tavelin
