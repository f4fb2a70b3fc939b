/*
 * Checks the timing rules for programme guides and then the path a guide request takes through the
 * repository. A panel account tries the cache, the short guide, the full table and finally the
 * panel's XMLTV file, while playlist and portal accounts use their own source and bypass the guide
 * cache. Tests set scripted replies, load a channel and count requests to see which step answered.
 * Two time sources matter: the clock decides the age of programmes and entries, and the scheduler
 * drives request timeouts.
 */
#include "app/catalog/guide/programme_timing.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "tests/catalog/loading/repository_fixture.h"
#include "tests/support/recording_crash_reporter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::CatalogRepositoryFixture;
using testing::FakeStalkerPortal;
using testing::kPanelPassword;
using testing::kPanelUser;
using testing::LogCapture;
using testing::runTask;
using testing::ScriptedResponse;
using testing::waitUntil;

// One minute in microseconds, the unit that addMicroseconds takes.
constexpr std::int64_t kMinute = 60LL * 1000000;

// Start and end are minutes relative to now, negative for the past. An absent value leaves that
// time unset, which the rules treat differently from a time that has passed.
EpgProgram programmeAround(const Instant& now, const QString& title, std::optional<int> startMinutes, std::optional<int> endMinutes)
{
    EpgProgram programme;
    programme.title = title;
    if (startMinutes) programme.startTime = now.addMicroseconds(*startMinutes * kMinute);
    if (endMinutes) programme.endTime = now.addMicroseconds(*endMinutes * kMinute);
    return programme;
}

// A programme is usable while its end lies after now. Without an end the start decides, and a
// programme without either time is never usable.
TEST(GuideRules, AProgrammeIsUsableWhileItHasNotEnded)
{
    const Instant now = *Instant::fromUtcFields(2026, 1, 15, 12, 0);
    struct Case {
        const char* name;
        std::optional<int> start;
        std::optional<int> end;
        bool usable;
    };
    // The end is exclusive, so a programme ending at this very moment is no longer usable. With no
    // end, one that began 20 minutes ago still counts and one that began 30 minutes ago does not.
    const Case cases[] = {
        {"ends later", -30, 30, true},
        {"ends now", -30, 0, false},
        {"ended", -60, -1, false},
        {"no end, started 20 minutes ago", -20, std::nullopt, true},
        {"no end, started 30 minutes ago", -30, std::nullopt, false},
        {"no times", std::nullopt, std::nullopt, false},
        {"only an end", std::nullopt, 10, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasUsableProgramme({programmeAround(now, QStringLiteral("p"), c.start, c.end)}, now), c.usable) << c.name;
    }
    EXPECT_FALSE(hasUsableProgramme({}, now));
    // One usable programme is enough, wherever it stands in the list: the first here ended an hour
    // ago.
    EXPECT_TRUE(hasUsableProgramme({programmeAround(now, QStringLiteral("old"), -90, -60), programmeAround(now, QStringLiteral("on"), -5, 5)}, now));
}

// Only the first programme is consulted, since its end marks the point where the cached list no
// longer starts with what is on air. An empty guide has no such end and is judged by its age
// instead.
TEST(GuideRules, ACachedGuideIsValidUntilItsFirstProgrammeEnds)
{
    const Instant now = *Instant::fromUtcFields(2026, 1, 15, 12, 0);
    const auto entry = [&](QList<EpgProgram> programmes, std::int64_t cachedMicrosAgo) {
        CachedEpgData cached;
        cached.epgData.programs = std::move(programmes);
        // The age is given in microseconds, so the cases can sit one second apart around ten
        // minutes: 599 and 600 seconds.
        cached.cachedAt = now.addMicroseconds(-cachedMicrosAgo);
        return cached;
    };
    struct Case {
        const char* name;
        CachedEpgData entry;
        bool valid;
    };
    // An end exactly at now is still valid here, although hasUsableProgramme rejects it. A first
    // programme without an end makes the entry invalid at once, because nothing says when it would
    // run out.
    const Case cases[] = {
        {"first programme on air", entry({programmeAround(now, QStringLiteral("a"), -10, 20)}, 0), true},
        {"first programme ends exactly now", entry({programmeAround(now, QStringLiteral("a"), -10, 0)}, 0), true},
        {"first ended, later ones to come", entry({programmeAround(now, QStringLiteral("a"), -60, -1), programmeAround(now, QStringLiteral("b"), -1, 60)}, 0), false},
        {"first without an end", entry({programmeAround(now, QStringLiteral("a"), -10, std::nullopt)}, 0), false},
        {"empty, 9:59 old", entry({}, 599 * 1000000LL), true},
        {"empty, 10:00 old", entry({}, 600 * 1000000LL), false},
    };
    for (const Case& c : cases) EXPECT_EQ(isCachedEpgValid(c.entry, now), c.valid) << c.name;
}

// The guide of a channel through the catalogue repository, against a panel,
// a portal and a playlist server on loopback and a real box store.
class CatalogGuideTest : public CatalogRepositoryFixture {
protected:
    // A panel listing from minutes relative to now, as epoch seconds.
    json::object listing(const char* title, int startMinutes, int endMinutes) const
    {
        // Divides the microseconds down to whole seconds, the unit the panel's timestamps use.
        // With the clock at 12:00, -30 gives the epoch second of 11:30.
        const auto seconds = [&](int minutes) { return clock->now().addMicroseconds(minutes * kMinute).microsecondsSinceEpoch() / 1000000; };
        return json::object{{"title", title}, {"start_timestamp", seconds(startMinutes)}, {"stop_timestamp", seconds(endMinutes)}};
    }
    // Called with no rows it yields an empty epg_listings array, a well-formed reply that has
    // nothing to offer.
    ScriptedResponse listings(std::initializer_list<json::object> rows) const
    {
        json::array list;
        for (const json::object& row : rows) list.push_back(row);
        return ScriptedResponse::json(serializeJson(json::object{{"epg_listings", list}}));
    }

    int calls(const QString& action) const
    {
        int count = 0;
        // A match adds 1 and a mismatch 0. The whole request history is counted, so the tests
        // compare running totals, not the calls since the last check.
        for (const auto& request : panel.requests()) count += request.queryValue(QStringLiteral("action")) == action;
        return count;
    }

    Result<EpgData> load(EpgChannelRef channel) { return runTask(repository->loadEpg(xtream(), std::move(channel))); }

    // A failed load gives an empty list, and a programme without a title gives an empty string, so
    // the length still matches the number of programmes.
    static QList<QString> titles(const Result<EpgData>& result)
    {
        QList<QString> out;
        if (result.value()) {
            for (const EpgProgram& programme : result.value()->programs) out.append(programme.title.value_or(QString()));
        }
        return out;
    }

    // What a new run of the program finds: the same box files, a new store.
    void restart()
    {
        // The order matters: the new store takes its opener from the restarted environment, and
        // build() runs only once `cache` points to that store. The clock is shared with the old
        // store, so entry ages carry over the restart.
        env.restart();
        CatalogBoxStore::Options storeOptions;
        storeOptions.clock = clock;
        cache = std::make_shared<CatalogBoxStore>(logger, env.opener, storeOptions);
        build();
    }

    // Writes a guide entry as it would have been cached `hoursAgo` hours ago.
    void cacheGuideAgo(const QString& channelId, int hoursAgo)
    {
        EpgData guide;
        guide.channelId = channelId;
        // The programme runs until an hour after the present, so when such an entry is missing
        // later the cause is its age and not an ended programme.
        guide.programs = {programmeAround(clock->now(), QStringLiteral("Still on"), -10, 60)};
        const Instant now = clock->now();
        // The store stamps an entry with the clock's time, so the clock is turned back for the
        // write alone and then restored. The programme times were worked out before that and stay
        // relative to the present.
        clock->set(now.addSeconds(-hoursAgo * 3600));
        runTask(cache->cacheEpg(xtream().accountKey(), guide));
        clock->set(now);
    }

    // The guide key differs from the stream id, which is what allows the panel's XMLTV file to be
    // asked as the last step.
    const EpgChannelRef news{1234, QStringLiteral("news.uk"), QStringLiteral("News")};
    LogCapture log;
};

TEST_F(CatalogGuideTest, AUsableShortGuideIsAnsweredCachedAndReused)
{
    panel.setReply(QStringLiteral("get_short_epg"), listings({listing("Morning", -30, 30), listing("Noon", 30, 90)}));
    const Result<EpgData> first = load(news);
    ASSERT_TRUE(first.isSuccess()) << first.errorMessage().toStdString();
    EXPECT_EQ(titles(first), (QList<QString>{QStringLiteral("Morning"), QStringLiteral("Noon")}));
    EXPECT_EQ(first.value()->channelId, QStringLiteral("news.uk"));
    EXPECT_EQ(first.value()->channelName, QStringLiteral("News"));
    EXPECT_TRUE(first.value()->hasEpgData);
    EXPECT_EQ(panel.requests().last().queryValue(QStringLiteral("stream_id")), QStringLiteral("1234"));
    // A usable short guide ends the search, so the larger table is not requested.
    EXPECT_EQ(calls(QStringLiteral("get_simple_data_table")), 0);

    // Until the first programme ends the cache answers.
    clock->advance(30min);
    // "Morning" ends at exactly this moment, which still counts as valid. One second later it has
    // ended and the next load asks the panel again, although "Noon" is still running.
    EXPECT_EQ(titles(load(news)), (QList<QString>{QStringLiteral("Morning"), QStringLiteral("Noon")}));
    EXPECT_EQ(calls(QStringLiteral("get_short_epg")), 1);
    clock->advance(1s);
    load(news);
    EXPECT_EQ(calls(QStringLiteral("get_short_epg")), 2);
}

// The table is asked when the short guide has only ended programmes, and its answer wins if it has
// something current.
TEST_F(CatalogGuideTest, EndedProgrammesAskTheTableAndAreKeptWhenNothingBetterComes)
{
    panel.setReply(QStringLiteral("get_short_epg"), listings({listing("Yesterday", -120, -60)}));
    panel.setReply(QStringLiteral("get_simple_data_table"), listings({listing("Table now", -10, 50)}));
    EXPECT_EQ(titles(load(news)), QList<QString>{QStringLiteral("Table now")});

    // Neither source has anything current and the guide key is the stream id:
    // the ended programmes are answered and cached, and the panel's XMLTV is not asked.
    panel.setReply(QStringLiteral("get_simple_data_table"), listings({listing("Older", -300, -200)}));
    // This key also has a cache entry of its own, so the "Table now" guide stored under news.uk
    // cannot answer the load.
    const EpgChannelRef numbered{1234, QStringLiteral("1234"), QStringLiteral("News")};
    EXPECT_EQ(titles(load(numbered)), QList<QString>{QStringLiteral("Yesterday")});
    EXPECT_EQ(server.requestCount("/xmltv.php"), 0);
    // The cached first programme has ended: the next request asks again.
    load(numbered);
    // Three short-guide requests: one for news and two for this channel, whose cached answer was
    // already out of date when it was stored.
    EXPECT_EQ(calls(QStringLiteral("get_short_epg")), 3);
}

// Both earlier steps fail to help in different ways, an empty list and a page that is not JSON,
// and either one must lead on to the XMLTV file.
TEST_F(CatalogGuideTest, ThePanelsXmltvGuideIsTheLastResortAndKeepsTheCachedChannels)
{
    panel.setReply(QStringLiteral("get_short_epg"), listings({}));
    panel.setReply(QStringLiteral("get_simple_data_table"), ScriptedResponse::html("<html>busy</html>"));
    // Both programmes cover the same half hours, so "other" can only be left out because of its
    // channel. One time carries an offset and the other does not, and both forms occur in guides.
    const QByteArray xml = "<tv><programme channel=\"News.UK\" start=\"20260115113000 +0000\" stop=\"20260115123000 +0000\">"
                           "<title>From XMLTV</title></programme>"
                           "<programme channel=\"other\" start=\"20260115113000\" stop=\"20260115123000\"><title>Other</title></programme></tv>";
    server.on("/xmltv.php", ScriptedResponse::text(xml, 200, "application/xml"));
    // The account's cached channels decide what the guide keeps.
    LiveStream cachedChannel;
    cachedChannel.name = QStringLiteral("News");
    cachedChannel.streamId = QStringLiteral("1234");
    // Written in capitals on purpose: the load asks for "news.uk", so the match between guide,
    // channel and key must ignore case.
    cachedChannel.channelId = QStringLiteral("News.UK");
    runTask(cache->syncLiveStreams(xtream().accountKey(), {cachedChannel}));

    EXPECT_EQ(titles(load(news)), QList<QString>{QStringLiteral("From XMLTV")});
    ASSERT_EQ(server.requestCount("/xmltv.php"), 1);
    const testing::RecordedRequest& request = server.requests().last();
    EXPECT_EQ(request.queryValue(QStringLiteral("username")), kPanelUser);
    EXPECT_EQ(request.queryValue(QStringLiteral("password")), kPanelPassword);
    // No cached channel carries this id, so its programmes are not kept even though the file
    // contained them.
    EXPECT_TRUE(playlists->programmesFor(xtream().accountKey(), QStringLiteral("other")).isEmpty());
}

// Silent sources are not an error to the caller: each one times out, is logged once, and the load
// succeeds with an empty guide.
TEST_F(CatalogGuideTest, AnUnreachablePanelGivesAnEmptyGuideCachedForTenMinutes)
{
    ScriptedResponse stalled = ScriptedResponse::json("{}");
    stalled.neverRespond = true;
    panel.setReply(QStringLiteral("get_short_epg"), stalled);
    panel.setReply(QStringLiteral("get_simple_data_table"), stalled);
    // With the key equal to the stream id the XMLTV file is skipped, which leaves exactly two
    // requests to time out.
    const EpgChannelRef numbered{1234, QStringLiteral("1234"), std::nullopt};
    // The task is held instead of run to its end, because it can only finish once the scheduler
    // has been moved past both timeouts.
    auto loading = repository->loadEpg(xtream(), numbered);
    // Time may move only after the request has reached the panel. Advancing earlier could pass
    // before the timeout was set, and the load would then hang.
    ASSERT_TRUE(waitUntil([&] { return calls(QStringLiteral("get_short_epg")) == 1; }));
    scheduler->advance(10s);
    ASSERT_TRUE(waitUntil([&] { return calls(QStringLiteral("get_simple_data_table")) == 1; }));
    scheduler->advance(10s);
    const Result<EpgData> result = runTask(std::move(loading));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_FALSE(result.value()->hasEpgData);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[EPG] Short EPG failed")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[EPG] EPG table failed")).size(), 1);

    // Moves the clock and not the scheduler, as this is about the entry's age. At 599 seconds the
    // empty guide still answers, and at 600 the panel is asked again.
    clock->advance(599s);
    EXPECT_TRUE(load(numbered).isSuccess());
    EXPECT_EQ(calls(QStringLiteral("get_short_epg")), 1);
    clock->advance(1s);
    panel.setReply(QStringLiteral("get_short_epg"), listings({listing("Back", -5, 55)}));
    EXPECT_EQ(titles(load(numbered)), QList<QString>{QStringLiteral("Back")});
}

// A failure before any provider call is returned as an error, unlike a provider that fails to
// answer, which gives an empty guide.
TEST_F(CatalogGuideTest, FailuresOutsideTheProviderCallsReachTheCaller)
{
    // The server text cannot be used as an address, so the load stops before sending a request.
    // The empty panel history at the end confirms it.
    const ProviderEndpoint broken{kPanelUser, QStringLiteral("secret-pw"), QStringLiteral("not a server"), AccountSourceType::xtream};
    const Result<EpgData> result = runTask(repository->loadEpg(broken, news));
    ASSERT_FALSE(result.isSuccess());
    EXPECT_TRUE(result.errorMessage().startsWith(QStringLiteral("Error fetching EPG data: "))) << result.errorMessage().toStdString();

    GetEpgUseCase useCase(repository, logger);
    EXPECT_EQ(runTask(useCase.call()).errorMessage(), QStringLiteral("Account info is required"));
    EXPECT_TRUE(panel.requests().isEmpty());
}

// The first guide read of a run removes the account's old and unreadable entries. Later reads of
// the same run leave what has aged since.
TEST_F(CatalogGuideTest, EntriesOlderThanADayArePrunedAtTheFirstReadOfARun)
{
    const QString account = xtream().accountKey();
    // 25 and 23 hours lie on either side of the one-day limit.
    cacheGuideAgo(QStringLiteral("old.uk"), 25);
    cacheGuideAgo(QStringLiteral("recent.uk"), 23);
    // Goes straight to the box because cacheEpg would only write well-formed entries.
    runTask(cache->cachedEpgDataBox().put(account, QStringLiteral("broken.uk"), QStringLiteral("not json")));

    // A new store has not pruned any account yet, so the read that follows is the first of its
    // run.
    restart();
    EXPECT_FALSE(runTask(cache->cachedEpg(account, QStringLiteral("old.uk"))));
    EXPECT_TRUE(runTask(cache->cachedEpg(account, QStringLiteral("recent.uk"))));
    // Lists the stored keys instead of reading entries, which shows that the old and the broken
    // one are gone from the box and not merely hidden by the read.
    EXPECT_EQ(runTask(cache->cachedEpgDataBox().keys(account)), QStringList{QStringLiteral("recent.uk")});

    // Once per run: a day later nothing more is pruned until the next run.
    clock->advance(48h);
    // The entry is now 23 + 48 = 71 hours old and its programme has long ended, yet it is
    // returned. This read does not judge whether a guide is still valid.
    EXPECT_TRUE(runTask(cache->cachedEpg(account, QStringLiteral("recent.uk"))));

    // A wipe of every catalogue forgets which accounts were pruned.
    runTask(cache->clearAll());
    cacheGuideAgo(QStringLiteral("stale.uk"), 25);
    // Pruned without a restart, because the wipe made this the account's first read again.
    EXPECT_FALSE(runTask(cache->cachedEpg(account, QStringLiteral("stale.uk"))));
}

// The old box must be gone before the first guide read or write completes. Each half starts with
// its own store, so that either operation is the one that triggers the sweep.
TEST_F(CatalogGuideTest, GuideReadsAndWritesWaitForTheLegacySweep)
{
    // The single guide box of the older layout, left by an earlier version.
    const QString legacy = env.boxFolder() + QStringLiteral("/cachedepgdata.box");
    const auto leaveLegacyBox = [&] {
        // The folder may not exist yet, and opening the file would fail without it. Opening for
        // writing creates an empty file, and it closes when `file` goes out of scope.
        QDir().mkpath(env.boxFolder());
        QFile file(legacy);
        return file.open(QIODevice::WriteOnly);
    };
    ASSERT_TRUE(leaveLegacyBox());
    // Nothing was cached, so the answer is empty. The read is made for the sweep it has to wait
    // for.
    EXPECT_FALSE(runTask(cache->cachedEpg(xtream().accountKey(), QStringLiteral("news.uk"))));
    EXPECT_FALSE(QFile::exists(legacy)) << "swept before the first guide read";

    restart();
    ASSERT_TRUE(leaveLegacyBox());
    EpgData guide;
    guide.channelId = QStringLiteral("news.uk");
    runTask(cache->cacheEpg(xtream().accountKey(), guide));
    EXPECT_FALSE(QFile::exists(legacy)) << "swept before the first guide write";
    // The sweep takes only the old box and leaves the entry just written in place.
    EXPECT_TRUE(runTask(cache->cachedEpg(xtream().accountKey(), QStringLiteral("news.uk"))));
}

// A clear while the panel answers keeps the answer out of the cache.
TEST_F(CatalogGuideTest, AGuideFetchedAcrossAClearIsNotCached)
{
    ScriptedResponse held = listings({listing("Morning", -30, 30)});
    // The reply never arrives, so the load is certain to be waiting when the clear runs. It ends
    // only when the scheduler passes the timeout.
    held.neverRespond = true;
    panel.setReply(QStringLiteral("get_short_epg"), held);
    panel.setReply(QStringLiteral("get_simple_data_table"), listings({}));
    auto loading = repository->loadEpg(xtream(), news);
    ASSERT_TRUE(waitUntil([&] { return calls(QStringLiteral("get_short_epg")) == 1; }));
    // Must come after the request is under way and before the timeout, so that the load began
    // before the clear and would write after it.
    runTask(cache->clearAll());
    scheduler->advance(10s);
    ASSERT_TRUE(runTask(std::move(loading)).isSuccess());
    EXPECT_FALSE(runTask(cache->cachedEpg(xtream().accountKey(), news.guideKey)));
    // The caller still gets a successful result, and only the late write to the cache is dropped
    // and logged.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Dropped the write of EPG data")).size(), 1);
}

// The playlist's header names the guide file, so a load needs the playlist first and then the
// guide.
TEST_F(CatalogGuideTest, PlaylistAccountsReadTheGuideTheirPlaylistNames)
{
    server.on("/epg.xml", ScriptedResponse::text("<tv><programme channel=\"one.tv\" start=\"20260115113000\" stop=\"20260115123000\">"
                                                 "<title>Guide</title></programme></tv>"));
    server.on("/list.m3u", ScriptedResponse::text("#EXTM3U url-tvg=\"" + server.url(QStringLiteral("/epg.xml")).toString().toUtf8() +
        "\"\n#EXTINF:-1 tvg-id=\"one.tv\",One\nhttp://a.example/1\n"));

    // Without a guide key there is nothing to look up, so the result is empty and the guide file
    // is not downloaded.
    const Result<EpgData> none = runTask(repository->loadEpg(playlistAccount(), EpgChannelRef{0, QString(), QStringLiteral("One")}));
    ASSERT_TRUE(none.isSuccess());
    EXPECT_FALSE(none.value()->hasEpgData);
    EXPECT_EQ(server.requestCount("/epg.xml"), 0);

    // The key is in capitals while playlist and guide use "one.tv", so the lookup has to ignore
    // case.
    EXPECT_EQ(titles(runTask(repository->loadEpg(playlistAccount(), EpgChannelRef{0, QStringLiteral("ONE.TV"), QStringLiteral("One")}))),
        QList<QString>{QStringLiteral("Guide")});
    // One download of the playlist serves both loads.
    EXPECT_EQ(server.requestCount("/list.m3u"), 1);
    // Playlist guides live in the guide service, never in the guide cache.
    EXPECT_FALSE(runTask(cache->cachedEpg(playlistAccount().accountKey(), QStringLiteral("ONE.TV"))));

    // Every failure is logged and answered with an empty guide.
    const Result<EpgData> failed = runTask(repository->loadEpg(playlistAccount("/gone.m3u"), EpgChannelRef{0, QStringLiteral("one.tv"), std::nullopt}));
    ASSERT_TRUE(failed.isSuccess());
    EXPECT_TRUE(failed.value()->programs.isEmpty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("[M3U] EPG lookup failed: Playlist fetch failed (404)")).size(), 1);
}

TEST_F(CatalogGuideTest, PortalAccountsAskTheirShortGuideByStreamIdElseGuideKey)
{
    // The two timestamps are 11:00 and 12:00 UTC on 15 January 2026.
    portal.shortEpg = json::array{json::object{{"name", "Haberler"}, {"start_timestamp", 1768474800}, {"stop_timestamp", 1768478400}}};
    struct Case {
        EpgChannelRef channel;
        const char* channelAsked;
    };
    // A stream id of 0 means there is none, so the second channel is asked for by its guide key.
    // The first has both, and 42 wins over "trt1".
    const Case cases[] = {{{42, QStringLiteral("trt1"), std::nullopt}, "42"}, {{0, QStringLiteral("trt1"), std::nullopt}, "trt1"}};
    for (const Case& c : cases) {
        EXPECT_EQ(titles(runTask(repository->loadEpg(portalAccount(), c.channel))), QList<QString>{QStringLiteral("Haberler")}) << c.channelAsked;
        EXPECT_EQ(server.requests().last().queryValue(QStringLiteral("ch_id")), QString::fromLatin1(c.channelAsked));
    }
    // Portal guides are never cached.
    EXPECT_FALSE(runTask(cache->cachedEpg(portalAccount().accountKey(), QStringLiteral("trt1"))));
}

// The stream is changed step by step, so each check shows which field takes over when a better one
// is missing.
TEST(EpgChannelRefTest, FromACatalogueChannel)
{
    LiveStream stream;
    stream.name = QStringLiteral("News HD");
    stream.streamId = QStringLiteral("77");
    EpgChannelRef channel = EpgChannelRef::fromLiveStream(stream);
    // Without a channel id the stream id serves as the guide key too, so "77" appears once as a
    // number and once as text.
    EXPECT_EQ(channel, (EpgChannelRef{77, QStringLiteral("77"), QStringLiteral("News HD")}));
    stream.channelId = QStringLiteral("news.uk");
    stream.displayName = QStringLiteral("News");
    // The channel id and display name take precedence over the stream id and the plain name.
    EXPECT_EQ(EpgChannelRef::fromLiveStream(stream), (EpgChannelRef{77, QStringLiteral("news.uk"), QStringLiteral("News")}));
    stream.streamId = QStringLiteral("abc");
    stream.channelId = QString();
    // An empty channel id counts as missing, so the key falls back to "abc". That text is not a
    // number, so the numeric stream id becomes 0.
    EXPECT_EQ(EpgChannelRef::fromLiveStream(stream), (EpgChannelRef{0, QStringLiteral("abc"), QStringLiteral("News")}));
    stream.streamId.reset();
    // With neither id present the key is the text "0", not an empty string.
    EXPECT_EQ(EpgChannelRef::fromLiveStream(stream).guideKey, QStringLiteral("0"));
}

} // namespace
} // namespace tavelin
