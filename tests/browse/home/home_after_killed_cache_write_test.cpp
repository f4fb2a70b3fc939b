// The program killed while it writes a catalogue to the cache, and what the
// next start shows: the list under way counts as a list that failed to load,
// so home shows the lists that were written whole and asks the provider for
// the rest.
#include "app/browse/home/home_content_model.h"
#include "app/catalog/loading/catalog_use_cases.h"
#include "app/providers/guide/playlist_guide_service.h"
#include "app/providers/stalker/stalker_portal_client.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/browse/browse_fixtures.h"
#include "tests/catalog/catalog_fixtures.h"
#include "tests/support/fake_xtream_panel.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace tavelin {
namespace {

using testing::FakeXtreamPanel;
using testing::generated;
using testing::generatedChannel;
using testing::generatedMovie;
using testing::runTask;
using testing::ScriptedAccounts;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;

// What the child process is to do, and where.
constexpr char kChildFolder[] = "TAVELIN_KILLED_WRITE_FOLDER";
constexpr char kChildAccount[] = "TAVELIN_KILLED_WRITE_ACCOUNT";
constexpr char kChildStep[] = "TAVELIN_KILLED_WRITE_STEP";

// One run of the program's cache over a folder: the box key is the same in
// every run, as the keychain keeps it.
struct CacheRun {
    explicit CacheRun(const QString& folder)
        : boxes(std::make_shared<BoxStore>(folder + QStringLiteral("/boxes"), std::chrono::milliseconds(0))),
          manager(std::make_shared<SecureBoxManager>(secureStore, boxes)), opener(std::make_shared<LocalBoxOpener>(manager))
    {
        secureStore->seed(SecureBoxManager::kKeyItemName, QString::fromLatin1(QByteArray(32, '\x3c').toBase64(QByteArray::Base64UrlEncoding)));
        CatalogBoxStore::Options options;
        options.writeSlice = 1000;
        cache = std::make_shared<CatalogBoxStore>(logger, opener, options);
    }
    ~CacheRun() { runTask(boxes->closeAll()); }

    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<InMemorySecureStore> secureStore = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<BoxStore> boxes;
    std::shared_ptr<SecureBoxManager> manager;
    std::shared_ptr<LocalBoxOpener> opener;
    std::shared_ptr<CatalogBoxStore> cache;
};

// The child: "old" writes a whole catalogue (two channels, 3000 films) and
// ends; "kill" writes 5000 other films and is killed once two of their five
// slices are in the file.
void writeInChild(const QString& folder, const QString& accountKey, const QString& step)
{
    CacheRun run(folder);
    if (step == u"old") {
        runTask(run.cache->syncLiveStreams(accountKey, generated(2, generatedChannel)));
        runTask(run.cache->syncMovies(accountKey, generated(3000, generatedMovie)), std::chrono::seconds(120));
        return;
    }
    int slices = 0;
    run.cache->setWriteObserver([&slices](const CatalogBoxWrite& write) {
        if (write.boxName.startsWith(u"cachedmovie_") && write.kind == CatalogBoxWrite::Kind::put && ++slices == 2) std::raise(SIGKILL);
    });
    QList<Movie> films = generated(5000, generatedMovie);
    for (Movie& film : films) film.name = QStringLiteral("New ") + film.streamId;
    runTask(run.cache->syncMovies(accountKey, films), std::chrono::seconds(120));
    std::printf("the write was not killed\n");
}

QProcess::ExitStatus runChild(const QString& folder, const QString& accountKey, const QString& step)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildFolder), folder);
    environment.insert(QString::fromLatin1(kChildAccount), accountKey);
    environment.insert(QString::fromLatin1(kChildStep), step);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HomeAfterAKilledCacheWriteTest.*")});
    // A bound on a hung child, not a time-out the test relies on.
    EXPECT_TRUE(child.waitForFinished(120000)) << step.toStdString();
    EXPECT_FALSE(child.readAllStandardOutput().contains("the write was not killed"));
    return child.exitStatus();
}

QStringList movieNames(const CatalogSnapshot& snapshot)
{
    QStringList names;
    for (const Movie& movie : snapshot.movies) names.append(movie.name);
    return names;
}

// The next start over the folder: the cached catalogue as read, and what
// home publishes (asking the panel as it needs), once the cache write that
// follows has ended.
struct NextStart {
    CatalogSnapshot cached;
    std::vector<HomeContentState> states;
};

NextStart startAgain(const QString& folder, const ProviderEndpoint& endpoint)
{
    CacheRun run(folder);
    auto tasks = std::make_shared<TaskTracker>();
    CatalogRepository::Options options;
    options.backgroundTasks = tasks;
    options.translateOr = [](const QString&, const QString& fallback) { return fallback; };
    auto repository = std::make_shared<CatalogRepository>(std::make_shared<XtreamClientCache>(run.logger), run.cache, run.logger,
        std::make_shared<PlaylistGuideService>(run.logger), std::make_shared<StalkerPortalClient>(run.logger), options);
    NextStart next;
    next.cached = runTask(repository->cachedSnapshot(endpoint)).value().value_or(CatalogSnapshot());

    auto accounts = std::make_shared<ScriptedAccounts>();
    accounts->accounts = {ProviderAccount(QStringLiteral("acc-1"), QStringLiteral("Panel"), endpoint, Instant::fromUtcFields(2026, 1, 1).value(),
        Instant::fromUtcFields(2026, 1, 2).value())};
    auto model = std::make_shared<HomeContentModel>(std::make_shared<GetSelectedAccount>(accounts, run.logger),
        std::make_shared<GetCachedCatalogUseCase>(repository, run.logger), std::make_shared<LoadCatalogUseCase>(repository, run.logger),
        std::make_shared<ResetLocalAccounts>(accounts, run.logger), std::make_shared<ActiveAccountHolder>(), run.logger,
        std::make_shared<RefreshCatalogUseCase>(repository, run.logger));
    QObject::connect(model.get(), &StateHolderBase::stateChanged, [&next, &model] { next.states.push_back(model->state()); });
    runTask(model->load());
    runTask(model->whenBackgroundIdle());
    runTask(tasks->whenIdle());
    model->close();
    return next;
}

TEST(HomeAfterAKilledCacheWriteTest, TheListUnderWayIsLoadedFromTheProvider)
{
    if (qEnvironmentVariableIsSet(kChildFolder)) {
        writeInChild(qEnvironmentVariable(kChildFolder), qEnvironmentVariable(kChildAccount), qEnvironmentVariable(kChildStep));
        return;
    }
    ScriptedHttpServer server;
    ASSERT_TRUE(server.listen());
    FakeXtreamPanel panel(server);
    panel.addAccount({QStringLiteral("alice"), QStringLiteral("s3cret")});
    panel.setReply(QStringLiteral("get_vod_streams"),
        ScriptedResponse::json(R"([{"stream_id":1,"name":"Dune","category_id":"2"},{"stream_id":2,"name":"Heat","category_id":"2"}])"));
    panel.setReply(QStringLiteral("get_live_streams"), ScriptedResponse::json(R"([{"stream_id":1,"name":"Channel 1 HD","category_id":"1"}])"));
    const ProviderEndpoint endpoint(QStringLiteral("alice"), QStringLiteral("s3cret"), panel.url(), AccountSourceType::xtream);
    const QString accountKey = endpoint.accountKey();

    for (const bool overAWholeCatalogue : {false, true}) {
        SCOPED_TRACE(overAWholeCatalogue ? "over a whole catalogue" : "the first write");
        QTemporaryDir folder;
        if (overAWholeCatalogue) {
            ASSERT_EQ(runChild(folder.path(), accountKey, QStringLiteral("old")), QProcess::NormalExit);
        }
        ASSERT_EQ(runChild(folder.path(), accountKey, QStringLiteral("kill")), QProcess::CrashExit);

        // The next start.
        const NextStart next = startAgain(folder.path(), endpoint);
        EXPECT_TRUE(next.cached.failedSections.contains(CatalogSection::movies));
        EXPECT_TRUE(next.cached.movies.isEmpty()) << "read as the catalogue: " << next.cached.movies.size() << " films";
        EXPECT_FALSE(next.cached.failedSections.contains(CatalogSection::liveStreams));
        EXPECT_EQ(next.cached.liveStreams.size(), overAWholeCatalogue ? 2 : 0);
        ASSERT_GE(next.states.size(), 2U);
        if (overAWholeCatalogue) {
            // The channels written whole show at once; the films come from the panel.
            const auto* first = next.states.front().as<HomeContentLoaded>();
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->snapshot.liveStreams.size(), 2);
            EXPECT_TRUE(first->snapshot.movies.isEmpty());
        } else {
            EXPECT_TRUE(next.states.front().is<HomeContentLoading>()) << "nothing whole to show: the panel is asked first";
        }
        const auto* shown = next.states.back().as<HomeContentLoaded>();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(movieNames(shown->snapshot), (QStringList{"Dune", "Heat"}));

        // The cache write that followed the panel's answer ran to its end:
        // the start after that reads the films again.
        CacheRun later(folder.path());
        const std::optional<QList<Movie>> films = runTask(later.cache->readCachedMovies(accountKey));
        ASSERT_TRUE(films.has_value());
        EXPECT_EQ(films->size(), 2);
    }
}

} // namespace
} // namespace tavelin
