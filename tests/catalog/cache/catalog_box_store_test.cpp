/*
 * Exercises the store that keeps each account's films, series, channels and categories in boxes on
 * disk. A sync compares the new list with the signatures of the last one and writes only entries
 * that changed, each with its signature; a read gives the whole list, or no value if a write of it
 * did not finish. The tests drive this through real box files, count writes with an observer, and
 * use restart to see what a new run finds. Several call the store from inside the observer, to
 * place a read, a clear or a lock between two slices of a write.
 */
#include "app/catalog/cache/catalog_box_store.h"
#include "app/catalog/cache/change_signature.h"
#include "tests/catalog/catalog_fixtures.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_crash_reporter.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace tavelin {
namespace {

using testing::accountKeyOf;
using testing::BoxTestEnvironment;
using testing::CountingExecutor;
using testing::generated;
using testing::generatedCategories;
using testing::generatedChannel;
using testing::generatedMovie;
using testing::generatedSeries;
using testing::LogCapture;
using testing::ManualClock;
using testing::runTask;
using testing::waitUntil;
using testing::WriteCounter;

const QString kAccount = accountKeyOf('a');
// A second account, for showing that work on one leaves the other alone.
const QString kOther = accountKeyOf('b');

class CatalogBoxStoreTest : public ::testing::Test {
protected:
    void SetUp() override { rebuild(); }

    // Replaces the store but keeps the environment, the clock and the executor, so stored boxes
    // stay. The counting observer is attached again each time, which also ends the use of an
    // observer a test had set on the old store. A small slice splits a short list into several
    // writes, and so gives the observer moments between them.
    void rebuild(qsizetype slice = CatalogBoxStore::kWriteSlice)
    {
        CatalogBoxStore::Options options;
        options.clock = clock;
        options.executor = executor;
        options.writeSlice = slice;
        store = std::make_unique<CatalogBoxStore>(std::make_shared<AppLogger>(), env.opener, options);
        store->setWriteObserver(writes.observer());
    }

    // What a new run of the program finds.
    void restart()
    {
        // The environment goes first because the new store is built with its opener.
        env.restart();
        rebuild();
    }

    QString boxFile(const QString& name) const { return env.boxFolder() + u'/' + name + QStringLiteral(".box"); }
    QString movieBox(const QString& account = kAccount) const { return QStringLiteral("cachedmovie_") + account; }
    // The file name is the prefix, the account and the list, as in
    // "listsignature_<account>_movie". Calls on listSignatureBox() take only the part after the
    // prefix, here "<account>_movie".
    QString signatureBox(const QString& list, const QString& account = kAccount) const
    {
        return QStringLiteral("listsignature_") + account + u'_' + list;
    }

    QHash<QString, QString> storedEntries(CatalogBox& box, const QString& suffix = kAccount)
    {
        return runTask(box.readAllTexts(suffix));
    }

    // Reads the stored JSON itself and not the decoded item, so a test can see null values and the
    // envelope. A missing key gives an empty object.
    json::object storedObject(CatalogBox& box, const QString& key, const QString& suffix = kAccount)
    {
        const std::optional<QString> text = runTask(box.getText(suffix, key));
        if (!text) return {};
        return parseJson(text->toUtf8()).as_object();
    }

    BoxTestEnvironment env;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<CountingExecutor> executor = std::make_shared<CountingExecutor>();
    WriteCounter writes;
    std::unique_ptr<CatalogBoxStore> store;
};

TEST(CatalogBoxNames, OutdatedAndCatalogueBoxes)
{
    const QString hex(40, u'c');
    struct Case {
        QString name;
        bool outdated;
        bool catalogue;
    };
    // A catalogue box is recognised by the start of its name, and is outdated when the rest does
    // not have the current form: 40 lower-case hex digits, with "h-" allowed before them and a
    // known list name after them. So "abc", "_sports" and the upper-case digits are outdated.
    // Signature boxes are not judged by their ending, and "cachedmovies_" is not a catalogue name
    // because of its extra letter.
    const std::vector<Case> cases = {
        {QStringLiteral("cachedmovie_") + hex, false, true},
        {QStringLiteral("cachedmovie_abc"), true, true},
        {QStringLiteral("cachedepgdata"), true, true},
        {QStringLiteral("cachedmovie_") + hex + QStringLiteral("_live"), false, true},
        {QStringLiteral("cachedmediacategory_") + hex + QStringLiteral("_series"), false, true},
        {QStringLiteral("cachedmediacategory_") + hex + QStringLiteral("_sports"), true, true},
        {QStringLiteral("cachedseries_h-") + hex, false, true},
        {QStringLiteral("cachedlivestream_") + QString(40, u'C'), true, true},
        {QStringLiteral("listsignature_whatever"), false, true},
        {QStringLiteral("cachedmovies_") + hex, false, false},
        {QStringLiteral("recentsearches"), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOutdatedCatalogueBox(c.name), c.outdated) << c.name.toStdString();
        EXPECT_EQ(isCatalogueBox(c.name), c.catalogue) << c.name.toStdString();
    }
}

TEST_F(CatalogBoxStoreTest, TheLegacySweepRunsOncePerRunAndJudgesLowerCaseNames)
{
    const QString hex(40, u'c');
    QDir().mkpath(env.boxFolder());
    // "CachedSeries_" is kept because its name is put in lower case before it is judged.
    const QStringList kept = {QStringLiteral("cachedmovie_") + hex, QStringLiteral("cachedmovie_") + hex + QStringLiteral("_live"),
        QStringLiteral("CachedSeries_") + hex, QStringLiteral("listsignature_abc"), QStringLiteral("recentsearches")};
    // One name with a short ending, one with no ending and one with an unknown list, each of them
    // outdated.
    const QStringList swept = {QStringLiteral("cachedmovie_abc"), QStringLiteral("cachedepgdata"),
        QStringLiteral("cachedmediacategory_") + hex + QStringLiteral("_sports")};
    for (const QString& name : kept + swept) {
        QFile file(boxFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder with a box's name is not a box.
    ASSERT_TRUE(QDir().mkpath(boxFile(QStringLiteral("cachedseries_old"))));

    // The sweep has no call of its own here; the first read of a run sets it off.
    runTask(store->readCachedMovies(kAccount));
    for (const QString& name : kept) EXPECT_TRUE(QFile::exists(boxFile(name))) << name.toStdString();
    for (const QString& name : swept) EXPECT_FALSE(QFile::exists(boxFile(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(boxFile(QStringLiteral("cachedseries_old"))).isDir());

    // Later in the same run nothing is swept again; the next run does.
    QFile late(boxFile(QStringLiteral("cachedepgdata")));
    // Created after the sweep of this run, so the next read leaves it in place and only the read
    // after restart removes it.
    ASSERT_TRUE(late.open(QIODevice::WriteOnly));
    late.close();
    runTask(store->readCachedSeries(kAccount));
    EXPECT_TRUE(QFile::exists(boxFile(QStringLiteral("cachedepgdata"))));
    restart();
    runTask(store->readCachedSeries(kAccount));
    EXPECT_FALSE(QFile::exists(boxFile(QStringLiteral("cachedepgdata"))));
}

TEST_F(CatalogBoxStoreTest, ClearAllDeletesEveryCatalogueAndSignatureBoxAndNothingElse)
{
    // Fills boxes of different kinds for two accounts, so the wipe cannot pass by handling just
    // one kind or one account. The two files made by hand are not opened by the store: one has a
    // catalogue name and must go, the other must stay.
    runTask(store->syncMovies(kAccount, generated(3, generatedMovie)));
    runTask(store->syncCategories(kOther, CategoryType::live, generatedCategories(2, QStringLiteral("L"))));
    runTask(store->cachedEpgDataBox().put(kAccount, QStringLiteral("ch"), QStringLiteral("{}")));
    QFile legacy(boxFile(QStringLiteral("cachedepgdata")));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.close();
    QFile unrelated(boxFile(QStringLiteral("recentsearches")));
    ASSERT_TRUE(unrelated.open(QIODevice::WriteOnly));
    unrelated.close();

    runTask(store->clearAll());
    const QStringList left = QDir(env.boxFolder()).entryList({QStringLiteral("*.box")}, QDir::Files);
    EXPECT_EQ(left, QStringList{QStringLiteral("recentsearches.box")});
    // The memoised boxes were closed with their files and open again, empty.
    EXPECT_TRUE(runTask(store->readCachedMovies(kAccount)).value().isEmpty());
    // The store has to be usable after the wipe without being built again.
    runTask(store->syncMovies(kAccount, generated(2, generatedMovie)));
    EXPECT_EQ(runTask(store->readCachedMovies(kAccount)).value().size(), 2);
}

TEST_F(CatalogBoxStoreTest, ClearAccountEmptiesOnlyThatAccount)
{
    // Both accounts get the same content, so whatever remains of the second shows that the
    // clearing kept to the first.
    for (const QString& account : {kAccount, kOther}) {
        runTask(store->syncMovies(account, generated(3, generatedMovie)));
        runTask(store->syncSeries(account, generated(2, generatedSeries)));
        runTask(store->syncCategories(account, CategoryType::series, generatedCategories(2, QStringLiteral("S"))));
    }
    runTask(store->clearAccount(kAccount));
    EXPECT_TRUE(runTask(store->readCachedMovies(kAccount)).value().isEmpty());
    EXPECT_TRUE(runTask(store->readCachedSeries(kAccount)).value().isEmpty());
    EXPECT_TRUE(runTask(store->readCachedCategories(kAccount, CategoryType::series)).value().isEmpty());
    // The signatures go together with the entries; one left behind would describe an item that is
    // no longer stored.
    EXPECT_TRUE(storedEntries(store->listSignatureBox(), kAccount + QStringLiteral("_movie")).isEmpty());
    EXPECT_EQ(runTask(store->readCachedMovies(kOther)).value().size(), 3);
    // The files stay, empty.
    EXPECT_TRUE(QFile::exists(boxFile(movieBox())));
}

TEST_F(CatalogBoxStoreTest, UnreadableEntriesAreSkippedAndCounted)
{
    TextEntries entries;
    // Six readable films, four unreadable texts and one more film make 11 entries, of which 7 are
    // read and 4 are counted in the log.
    for (int i = 1; i <= 6; ++i) entries.emplace_back(QString::number(i), entryText(CachedMovie{generatedMovie(i), kAccount, clock->now()}.toJson()));
    // The four fail at different steps: no JSON, JSON that is no object, an envelope without its
    // movie, and a time beyond the accepted range.
    entries.emplace_back(QStringLiteral("html"), QStringLiteral("<html>not json</html>"));
    entries.emplace_back(QStringLiteral("list"), QStringLiteral("[1,2]"));
    entries.emplace_back(QStringLiteral("bare"), QStringLiteral(R"({"accountId":"x"})"));
    entries.emplace_back(QStringLiteral("far"), QStringLiteral(R"({"movie":{},"cachedAt":9000000000000000})"));
    // Read after the unreadable ones, with letters beyond ASCII.
    Movie last = generatedMovie(7);
    last.name = QStringLiteral("Fünf Freunde – 五");
    entries.emplace_back(QStringLiteral("7"), entryText(CachedMovie{last, kAccount, clock->now()}.toJson()));
    // Written straight into the box, since a sync would only write well-formed entries.
    runTask(store->cachedMovieBox().putAll(kAccount, entries));

    LogCapture log;
    const QList<Movie> movies = runTask(store->readCachedMovies(kAccount)).value();
    ASSERT_EQ(movies.size(), 7);
    EXPECT_EQ(movies.first().name, u"Movie 1");
    EXPECT_EQ(movies.last().name, last.name);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Skipped")),
        QStringList{QStringLiteral("[error] [@CatalogBoxStore] Skipped 4 unreadable cached movies of 11")});

    // An account never cached reads empty, quietly.
    log.clear();
    EXPECT_TRUE(runTask(store->readCachedLiveStreams(kOther)).value().isEmpty());
    EXPECT_TRUE(runTask(store->readCachedCategories(kOther, CategoryType::live)).value().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

// A long list is decoded in parts side by side: entries that cannot be read
// cost only themselves wherever they are (at either end of a part, within
// one, first and last of the list), and the others keep the box order.
TEST_F(CatalogBoxStoreTest, ALongListDecodedInPartsKeepsItsOrderLosingOnlyItsUnreadableEntries)
{
    // Two parts: [0, 10001) and [10001, 20001).
    constexpr int kEntries = 2 * CatalogBoxStore::kDecodePartSize + 1;
    // 0 and 10000 are the ends of the first part and 5000 lies within it; 10001 opens the second
    // part and 20000 closes the list.
    const QSet<int> unreadable{0, 5000, 10000, 10001, kEntries - 1};
    TextEntries entries;
    QStringList expected;
    for (int i = 0; i < kEntries; ++i) {
        const QString id = QString::number(i);
        if (unreadable.contains(i)) {
            entries.emplace_back(id, QStringLiteral("{not json"));
            continue;
        }
        // The name repeats the id, so an entry decoded into another's place shows up as a name
        // that does not match.
        entries.emplace_back(id, entryText(CachedMediaCategory{MediaCategory{id, QStringLiteral("Category ") + id}, kAccount, clock->now()}.toJson()));
        expected.append(id);
    }
    runTask(store->cachedMediaCategoryBox().putAll(kAccount + QStringLiteral("_movie"), entries));

    LogCapture log;
    const QList<MediaCategory> read = runTask(store->readCachedCategories(kAccount, CategoryType::movie)).value();
    QStringList ids;
    for (const MediaCategory& category : read) {
        ids.append(category.id);
        // Reports only a mismatch, which keeps the loop over 19996 categories short.
        if (category.name != QStringLiteral("Category ") + category.id) ADD_FAILURE() << category.id.toStdString() << " reads another's name";
    }
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Skipped")),
        QStringList{QStringLiteral("[error] [@CatalogBoxStore] Skipped 5 unreadable cached movie categories of 20001")});
}

TEST_F(CatalogBoxStoreTest, ListsOfFifteenHundredAndMoreAreDecodedAndDiffedOnAWorker)
{
    // 1499 is the largest size handled without a worker and 1500 the smallest that uses one, with
    // one job for the diff and one for the decoding.
    for (const auto& [size, workerJobs] : std::vector<std::pair<int, int>>{{1499, 0}, {1500, 1}}) {
        SCOPED_TRACE(size);
        // Each size has an account of its own, so both lists are compared with an empty box.
        const QString account = accountKeyOf(size == 1499 ? 'd' : 'e');
        executor->jobs = 0;
        runTask(store->syncCategories(account, CategoryType::movie, generatedCategories(size, QStringLiteral("C"))));
        EXPECT_EQ(executor->jobs, workerJobs) << "diff";
        // Set back between the two steps, so the job of the diff is not counted for the decoding.
        executor->jobs = 0;
        EXPECT_EQ(runTask(store->readCachedCategories(account, CategoryType::movie)).value().size(), size);
        EXPECT_EQ(executor->jobs, workerJobs) << "decode";
    }
}

TEST_F(CatalogBoxStoreTest, RewritingTheSameLargeListWritesNothing)
{
    const QList<Movie> movies = generated(100000, generatedMovie);
    // The size of the list calls for a longer wait than runTask's default.
    runTask(store->syncMovies(kAccount, movies), std::chrono::seconds(120));
    // The first write puts one entry and one signature for each film. The second finds the
    // signatures equal and touches neither box.
    EXPECT_EQ(writes.puts.value(movieBox()), 100000);
    EXPECT_EQ(writes.puts.value(signatureBox(QStringLiteral("movie"))), 100000);
    EXPECT_EQ(writes.totalRemovals(), 0);

    writes.clear();
    runTask(store->syncMovies(kAccount, movies), std::chrono::seconds(120));
    EXPECT_EQ(writes.totalPuts(), 0);
    EXPECT_EQ(writes.totalRemovals(), 0);

    // A new run reads the list back in its order.
    restart();
    // Read through a new store, so the order has to come from the stored box and not from anything
    // the first store remembers.
    const QList<Movie> read = runTask(store->readCachedMovies(kAccount), std::chrono::seconds(120)).value();
    ASSERT_EQ(read.size(), movies.size());
    EXPECT_EQ(read.first(), movies.first());
    EXPECT_EQ(read.last(), movies.last());
}

TEST_F(CatalogBoxStoreTest, AChangedMovieKeepsItsDetailFieldsAndTakesTheWritesTime)
{
    QList<Movie> movies = generated(3, generatedMovie);
    runTask(store->syncMovies(kAccount, movies));
    // The details are written for the film at index 1, whose key is "2" because the generated ids
    // start at 1.
    Movie detailed = movies[1];
    detailed.description = QStringLiteral("A long plot");
    detailed.cast = QStringLiteral("Someone");
    detailed.tmdbId = 42;
    runTask(store->cacheMovieDetails(kAccount, detailed));

    // Moves the clock so that the time of the second write differs from the first one and can be
    // recognised in cachedAt.
    clock->advance(std::chrono::hours(2));
    writes.clear();
    // One field is changed and another is emptied. Both belong to the list, so the merge has to
    // take them over, the emptied one as null, while the description, cast and tmdbId that the
    // list does not carry stay as stored.
    movies[1].name = QStringLiteral("Renamed");
    movies[1].containerExtension.reset();
    runTask(store->syncMovies(kAccount, movies));
    // Only the changed film is written, once to each box, although the whole list of three was
    // passed in.
    EXPECT_EQ(writes.puts.value(movieBox()), 1);
    EXPECT_EQ(writes.puts.value(signatureBox(QStringLiteral("movie"))), 1);

    const json::object entry = storedObject(store->cachedMovieBox(), QStringLiteral("2"));
    const json::object& movie = entry.at("movie").as_object();
    EXPECT_EQ(movie.at("name"), "Renamed");
    EXPECT_TRUE(movie.at("containerExtension").is_null());
    EXPECT_EQ(movie.at("description"), "A long plot");
    EXPECT_EQ(movie.at("cast"), "Someone");
    EXPECT_EQ(movie.at("tmdbId"), 42);
    EXPECT_EQ(entry.at("cachedAt"), storedMillis(clock->now()));
}

TEST_F(CatalogBoxStoreTest, SeriesEpisodesGoWhenTheModificationTimeChanges)
{
    QList<Series> list = generated(2, generatedSeries);
    runTask(store->syncSeries(kAccount, list));
    // Both series get an episode and a name that differs from the list's, so the two later changes
    // start from the same kind of entry.
    for (const Series& listed : list) {
        Series details = listed;
        details.name = QStringLiteral("Name from the details");
        details.seasonEpisodes.insertOrAssign(1, {Episode{QStringLiteral("e1"), QStringLiteral("Pilot")}});
        runTask(store->cacheSeriesDetails(kAccount, details));
    }
    const Instant detailsCachedAt = clock->now();
    // The list's own fields won over the details'.
    EXPECT_EQ(runTask(store->cachedSeriesEntry(kAccount, QStringLiteral("1")))->series.name, u"Series 1");

    clock->advance(std::chrono::hours(1));
    // The first series gets a new modification time and the second only a new icon. A new time
    // means the stored episodes may be out of date, so they are dropped; a new icon says nothing
    // about them, so they stay.
    list[0].added = list[0].added.addSeconds(60);
    list[1].icon = QStringLiteral("http://img.example/new.jpg");
    runTask(store->syncSeries(kAccount, list));

    const std::optional<CachedSeries> modified = runTask(store->cachedSeriesEntry(kAccount, QStringLiteral("1")));
    ASSERT_TRUE(modified);
    EXPECT_TRUE(modified->series.seasonEpisodes.isEmpty());
    const std::optional<CachedSeries> restyled = runTask(store->cachedSeriesEntry(kAccount, QStringLiteral("2")));
    ASSERT_TRUE(restyled);
    EXPECT_EQ(restyled->series.seasonEpisodes.size(), 1);
    EXPECT_EQ(restyled->series.icon, u"http://img.example/new.jpg");
    // The entry keeps the time it had before the clock moved an hour, unlike a changed film, which
    // takes the time of the write.
    EXPECT_EQ(storedMillis(restyled->cachedAt), storedMillis(detailsCachedAt));
}

TEST_F(CatalogBoxStoreTest, ItemsThatLeaveTheListLoseEntryAndSignature)
{
    // Channels 3 and 4 leave with the second sync, while 1 and 2 are unchanged. The second sync
    // therefore has entries to remove but none to put.
    runTask(store->syncLiveStreams(kAccount, generated(4, generatedChannel)));
    // A signature whose entry is gone is removed as stale too.
    runTask(store->listSignatureBox().put(kAccount + QStringLiteral("_live"), QStringLiteral("ghost"), QStringLiteral("0000000000000000")));
    writes.clear();
    runTask(store->syncLiveStreams(kAccount, generated(2, generatedChannel)));
    EXPECT_EQ(writes.totalPuts(), 0);
    EXPECT_EQ(storedEntries(store->cachedLiveStreamBox()).keys().size(), 2);
    // The keys come from a hash without a fixed order, so they are sorted before they are
    // compared.
    QStringList signed_ = storedEntries(store->listSignatureBox(), kAccount + QStringLiteral("_live")).keys();
    signed_.sort();
    EXPECT_EQ(signed_, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(CatalogBoxStoreTest, ALostSignatureBoxRewritesEveryItemKeepingDetails)
{
    const QList<Movie> movies = generated(5, generatedMovie);
    runTask(store->syncMovies(kAccount, movies));
    Movie detailed = movies[0];
    detailed.description = QStringLiteral("Plot");
    runTask(store->cacheMovieDetails(kAccount, detailed));
    // Removes the file behind the store's back, leaving the entries without any record of what
    // they were written from.
    runTask(env.manager->deleteBoxFromDisk(signatureBox(QStringLiteral("movie")), AppLogger()));

    writes.clear();
    runTask(store->syncMovies(kAccount, movies));
    // Without signatures all five count as changed and are written again. Each is merged with its
    // stored entry, so the description survives, and the signatures written along make the next
    // sync a sync without puts.
    EXPECT_EQ(writes.puts.value(movieBox()), 5);
    EXPECT_EQ(storedObject(store->cachedMovieBox(), QStringLiteral("1")).at("movie").at("description"), "Plot");
    writes.clear();
    runTask(store->syncMovies(kAccount, movies));
    EXPECT_EQ(writes.totalPuts(), 0);
}

TEST_F(CatalogBoxStoreTest, KeysAndSignaturesOfChannelsAndCategories)
{
    // The two channels differ only in their url and share one key. The later one in the list
    // replaces the earlier, so a single entry with the second url remains.
    LiveStream first;
    first.name = QStringLiteral("Same name");
    first.url = QStringLiteral("http://a/1");
    LiveStream later = first;
    later.url = QStringLiteral("http://a/2");
    runTask(store->syncLiveStreams(kAccount, {first, later}));
    const QList<LiveStream> channels = runTask(store->readCachedLiveStreams(kAccount)).value();
    ASSERT_EQ(channels.size(), 1);
    EXPECT_EQ(channels[0].url, u"http://a/2");

    runTask(store->syncCategories(kAccount, CategoryType::live, {{QStringLiteral("9"), QStringLiteral("abc")}}));
    // The signatures of categories use the ending "_cat_live", while the entries themselves are
    // stored under "_live".
    const QString signatures = kAccount + QStringLiteral("_cat_live");
    // The signature of the name "abc" alone, as the id "9" does not go into it.
    EXPECT_EQ(runTask(store->listSignatureBox().getText(signatures, QStringLiteral("9"))), QStringLiteral("fc17c483ee0763bc"));
    const json::object entry = storedObject(store->cachedMediaCategoryBox(), QStringLiteral("9"), kAccount + QStringLiteral("_live"));
    EXPECT_EQ(entry.at("type"), "live");
    EXPECT_EQ(entry.at("accountId"), json::string(kAccount.toStdString()));

    writes.clear();
    // One changed letter in the name is enough for one put and a new signature under the same key.
    runTask(store->syncCategories(kAccount, CategoryType::live, {{QStringLiteral("9"), QStringLiteral("abd")}}));
    EXPECT_EQ(writes.puts.value(QStringLiteral("cachedmediacategory_") + kAccount + QStringLiteral("_live")), 1);
    EXPECT_NE(runTask(store->listSignatureBox().getText(signatures, QStringLiteral("9"))), QStringLiteral("fc17c483ee0763bc"));
}

// A store failure in the middle of a list: the boxes stay readable, but the
// half-written list is not read as the list, in this run or the next, until
// a later write runs to its end.
TEST_F(CatalogBoxStoreTest, AListWhoseWriteWasCutShortIsNotReadUntilALaterWriteFinishes)
{
    // With slices of 1000, the 3000 films are written in three steps, and the failure can be
    // placed after the first.
    rebuild(1000);
    const QList<Movie> before = generated(3000, generatedMovie);
    runTask(store->syncMovies(kAccount, before));
    runTask(store->syncCategories(kAccount, CategoryType::movie, generatedCategories(2, QStringLiteral("C"))));
    QList<Movie> after = before;
    // Renames every film, so that each one has to be written and an old name can be told from a
    // new one.
    for (Movie& movie : after) movie.name += QStringLiteral(" (new)");

    sqlite3* holder = nullptr;
    int slices = 0;
    // The counter is last in the condition, so it counts puts to the film box and no others.
    // Comparing it with 1 takes the lock a single time.
    store->setWriteObserver([&](const CatalogBoxWrite& write) {
        // After the first slice another process takes the file's write lock.
        if (write.boxName == movieBox() && write.kind == CatalogBoxWrite::Kind::put && ++slices == 1) {
            ASSERT_EQ(sqlite3_open(env.pathOf(movieBox()).toUtf8().constData(), &holder), SQLITE_OK);
            // While this second connection holds its transaction, the store cannot write its next
            // slice, and the sync breaks off with 1000 films written.
            ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
    });
    LogCapture log;
    runTask(store->syncMovies(kAccount, after));
    // The failure ends in the log and not in an exception, so runTask returns normally.
    EXPECT_EQ(log.linesContaining(QStringLiteral("❌ Error syncing movies: ")).size(), 1);
    ASSERT_NE(holder, nullptr);
    // The lock has to be gone before the reads below; otherwise they could fail because of the
    // lock, and would not show that the list itself is held back.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // No value means that the list is not whole; an account without a cache reads as an empty list
    // instead.
    EXPECT_FALSE(runTask(store->readCachedMovies(kAccount)).has_value()) << "1000 new films among 2000 old ones are no list";

    restart();
    // The new store knows nothing of the failed write, so the mark it goes by has to be in the
    // file.
    EXPECT_FALSE(runTask(store->readCachedMovies(kAccount)).has_value());
    EXPECT_EQ(runTask(store->readCachedCategories(kAccount, CategoryType::movie)).value().size(), 2) << "the other lists are whole";
    // valueTexts reads the box directly and does not ask whether the list is whole.
    EXPECT_EQ(runTask(store->cachedMovieBox().valueTexts(kAccount)).size(), 3000) << "every entry stays readable";

    writes.clear();
    runTask(store->syncMovies(kAccount, after));
    // All 3000 and not just the 2000 that were missing: signatures follow their entries, so the
    // first 1000 new films were stored without theirs.
    EXPECT_EQ(writes.puts.value(movieBox()), 3000) << "entries written without their signature count as changed";
    EXPECT_EQ(runTask(store->readCachedMovies(kAccount)), after);
    restart();
    EXPECT_EQ(runTask(store->readCachedMovies(kAccount)), after);

    // Cut short right after the mark went in: the list is whole, and a load
    // that brings the same list again lifts the mark.
    {
        // Puts the mark into the box by hand, leaving entries and signatures as they are. The
        // following sync finds nothing changed, yet still has to remove the mark, or the list
        // would stay unreadable.
        const std::shared_ptr<Box> box = runTask(store->cachedMovieBox().open(kAccount));
        runTask(box->put(CatalogBoxStore::kWriteUnderWayKey, BoxValue(std::int64_t{1})));
    }
    restart();
    EXPECT_FALSE(runTask(store->readCachedMovies(kAccount)).has_value());
    runTask(store->syncMovies(kAccount, after));
    EXPECT_EQ(runTask(store->readCachedMovies(kAccount)), after);
    restart();
    EXPECT_EQ(runTask(store->readCachedMovies(kAccount)), after);
}

// A list is not read while it is being written, and a list two loads write
// at once is read once both are done.
TEST_F(CatalogBoxStoreTest, AListIsNotReadWhileItIsWritten)
{
    // 2000 films in slices of 500 make four puts, so the second one is the half-way point.
    rebuild(500);
    const QList<Movie> first = generated(2000, generatedMovie);
    QList<Movie> second = first;
    for (Movie& movie : second) movie.name += QStringLiteral(" (again)");

    // The tasks started inside the observer are kept out here, so that the test can wait for them
    // after the first write.
    std::optional<QCoro::Task<std::optional<QList<Movie>>>> readDuringWrite;
    std::optional<QCoro::Task<>> secondWrite;
    int slices = 0;
    store->setWriteObserver([&](const CatalogBoxWrite& write) {
        if (write.boxName != movieBox() || write.kind != CatalogBoxWrite::Kind::put) return;
        // The puts of the second write arrive here as well and raise the same counter. The exact
        // comparisons below make sure that the read and the second write are each started once.
        ++slices;
        if (slices == 1) readDuringWrite.emplace(store->readCachedMovies(kAccount));
        // The second load starts while the first is half way.
        if (slices == 2) secondWrite.emplace(store->syncMovies(kAccount, second));
    });
    auto firstWrite = store->syncMovies(kAccount, first);
    // The first write ends before the second: the list is still not whole.
    runTask(std::move(firstWrite));
    ASSERT_TRUE(readDuringWrite && secondWrite);
    // The read began during the first write, so it gives no value even though that write has ended
    // by the time the result is looked at.
    EXPECT_FALSE(runTask(std::move(*readDuringWrite)).has_value());
    // Between the two ends, a read finds nothing or one load's whole list
    // (the first's, until the second marks the list for its first change),
    // never a mix of the two.
    if (!secondWrite->isReady()) {
        const std::optional<QList<Movie>> between = runTask(store->readCachedMovies(kAccount));
        if (between) {
            // Counts the films with the second load's names: 0 means the first list, 2000 the
            // second, and anything between would be a mix.
            const auto again = std::count_if(between->begin(), between->end(), [](const Movie& movie) { return movie.name.endsWith(u" (again)"); });
            EXPECT_EQ(between->size(), 2000);
            EXPECT_TRUE(again == 0 || again == 2000) << again << " of the second load's names among the first's";
        }
    }
    // Only when this write has ended too may the list be read without a condition.
    runTask(std::move(*secondWrite));
    const std::optional<QList<Movie>> read = runTask(store->readCachedMovies(kAccount));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), 2000);
}

// A cache written before lists were marked while written holds entries and
// signatures only: it reads as the complete lists it holds, and a load of
// the same list rewrites nothing.
TEST_F(CatalogBoxStoreTest, ACacheWrittenWithoutWriteMarksReadsAsComplete)
{
    const QList<Movie> movies = generated(20, generatedMovie);
    // Syncs under the other account just to get well-formed entries and signatures to copy.
    runTask(store->syncMovies(kOther, movies));
    // The entries, then their signatures, as an earlier build left them.
    runTask(store->cachedMovieBox().putAll(kAccount, runTask(store->cachedMovieBox().textEntries(kOther))));
    const QString signatures = QStringLiteral("_movie");
    runTask(store->listSignatureBox().putAll(kAccount + signatures, runTask(store->listSignatureBox().textEntries(kOther + signatures))));

    // Drops what the store may remember about the account, so the read depends on the copied boxes
    // alone.
    restart();
    EXPECT_EQ(runTask(store->readCachedMovies(kAccount)), movies);
    writes.clear();
    runTask(store->syncMovies(kAccount, movies));
    // The copied signatures match the list, so no film is written again, and the list still reads
    // as complete afterwards.
    EXPECT_EQ(writes.puts.value(movieBox()), 0);
    EXPECT_EQ(runTask(store->readCachedMovies(kAccount)), movies);
}

// A wipe while a write is still running: the write must not bring the old
// catalogue back.
TEST_F(CatalogBoxStoreTest, ClearingStopsWritesInFlight)
{
    // Both ways of clearing have to stop a running write, so each gets a round of its own.
    for (const bool wipeEverything : {true, false}) {
        SCOPED_TRACE(wipeEverything ? "clearAll" : "clearAccount");
        rebuild(500);
        // The first round leaves ten films behind, so the second has to start from an empty cache.
        runTask(store->clearAll());
        bool cleared = false;
        std::optional<QCoro::Task<>> clearing;
        store->setWriteObserver([&](const CatalogBoxWrite& write) {
            if (write.kind == CatalogBoxWrite::Kind::put && !cleared) {
                // Set before the clearing starts, so that later puts do not start another one.
                cleared = true;
                clearing.emplace(wipeEverything ? store->clearAll() : store->clearAccount(kAccount));
            }
        });
        LogCapture log;
        // The clearing starts after the first slice of 500, with most of the 3000 films still to
        // come.
        runTask(store->syncMovies(kAccount, generated(3000, generatedMovie)));
        ASSERT_TRUE(clearing);
        // Both the sync and the clearing have ended before the boxes are looked at, so nothing can
        // still write behind the checks.
        runTask(std::move(*clearing));
        // The call to value() needs a list to be there: the mark of the dropped write has to be
        // gone with its entries, or the read would give no value at all.
        EXPECT_TRUE(runTask(store->readCachedMovies(kAccount)).value().isEmpty());
        EXPECT_TRUE(storedEntries(store->listSignatureBox(), kAccount + QStringLiteral("_movie")).isEmpty());
        EXPECT_EQ(log.linesContaining(QStringLiteral("[CACHE] Dropped the write of movies")).size(), 1);

        // A write that starts after the wipe is written.
        store->setWriteObserver({});
        // The clearing stops just the write it met. This one begins afterwards and is stored in
        // full.
        runTask(store->syncMovies(kAccount, generated(10, generatedMovie)));
        EXPECT_EQ(runTask(store->readCachedMovies(kAccount)).value().size(), 10);
    }
}

TEST_F(CatalogBoxStoreTest, WithoutTheBoxKeyTheCacheLivesInMemoryAndIsWipedToo)
{
    // Set before restart, so that the new run is the one that fails to get the key for its boxes.
    env.secureStore->setAllFailing(true);
    restart();
    // Syncing and reading work as usual; the difference is only that no file appears for the box.
    runTask(store->syncSeries(kAccount, generated(3, generatedSeries)));
    EXPECT_EQ(runTask(store->readCachedSeries(kAccount)).value().size(), 3);
    EXPECT_FALSE(QFile::exists(boxFile(QStringLiteral("cachedseries_") + kAccount)));
    // With no file to delete, the wipe has to empty the boxes held in memory.
    runTask(store->clearAll());
    EXPECT_TRUE(runTask(store->readCachedSeries(kAccount)).value().isEmpty());
}

} // namespace
} // namespace tavelin
