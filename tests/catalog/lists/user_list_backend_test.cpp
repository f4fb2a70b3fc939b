#include "app/catalog/lists/user_list_repositories.h"

#include "tests/support/backend_fixture.h"
#include "tests/support/recording_crash_reporter.h"

namespace tavelin {
namespace {

using testing::LogCapture;
using testing::RecordedRequest;
using testing::runTask;
using testing::ScriptedResponse;

const QString kAccount = QStringLiteral("acc-1");

// Keeps the order of the rows, and throws if a row has no stream_id or one that is not text.
QStringList streamIdsOf(const json::array& rows)
{
    QStringList ids;
    for (const auto& row : rows) ids.append(fromJsonString(row.at("stream_id").as_string()));
    return ids;
}

json::object bodyOf(const RecordedRequest& request) { return parseJson(request.body).as_object(); }

// The keys come in the order they have in the body, so the comparisons below fix the exact set of
// columns and their order. A column added to a request makes them fail.
std::vector<std::string> keysOf(const json::object& object)
{
    std::vector<std::string> keys;
    for (const auto& member : object) keys.emplace_back(member.key());
    return keys;
}

// The four repositories over the real client and the service stand-in; the
// session is a signed-in one (no guest), so every call goes to the tables.
class UserListBackendTest : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // The fixture owns the client, while the table sources want a shared pointer. The empty
        // deleter lets them share it without deleting it a second time, so the client must outlive
        // the repositories.
        shared = std::shared_ptr<BackendClient>(client.get(), [](BackendClient*) {});
        auto guestStore = std::make_shared<SecureGuestProfileStore>(std::make_shared<InMemorySecureStore>(), clock);
        // The session asks the client itself whether a user is signed in. No guest session is
        // started in these tests, so even when signed out the calls reach the table sources, which
        // answer with the sign-in texts.
        auto guestSession = std::make_shared<GuestSessionRepositoryImpl>(guestStore, [this] { return client->currentUser().has_value(); });
        auto guestLists = std::make_shared<GuestUserLists>(guestStore);
        auto logger = std::make_shared<AppLogger>();
        // Favourites and watch later use the same table class and differ only in item type and
        // table name.
        favorites = std::make_unique<FavoritesRepository>(
            std::make_shared<StreamListTable<FavoriteItem>>(shared, logger, QStringLiteral("favorites")), guestSession, guestLists, logger);
        watchLater = std::make_unique<WatchLaterRepository>(
            std::make_shared<StreamListTable<WatchLaterItem>>(shared, logger, QStringLiteral("watch_later")), guestSession, guestLists, logger);
        progress = std::make_unique<ContinueWatchingRepository>(
            std::make_shared<BackendContinueWatchingSource>(shared, logger, clock), guestSession, guestLists, logger);
        visibility = std::make_unique<CategoryVisibilityRepository>(
            std::make_shared<BackendCategoryVisibilitySource>(shared, logger, clock), guestSession, guestLists, logger);
    }

    // Gives an empty request when none was sent, so a missing call shows up as a failed comparison
    // and not as a read past the end of a list.
    RecordedRequest lastTableRequest(const QByteArray& table) const
    {
        const auto requests = standin.requestsTo("/rest/v1/" + table);
        return requests.isEmpty() ? RecordedRequest{} : requests.last();
    }

    // Builds a complete stored row, always a movie and with a fixed creation time, so rows differ
    // only in user, stream and update time. The id comes from the stream, p-1000 for stream 1000,
    // and is therefore unique as long as the streams are.
    json::object progressRow(const QString& user, const QString& stream, const QString& updatedAt)
    {
        return json::object{{"id", toJsonString(QStringLiteral("p-") + stream)}, {"user_id", toJsonString(user)}, {"account_id", toJsonString(kAccount)},
            {"stream_id", toJsonString(stream)}, {"stream_type", "movie"}, {"duration", 10}, {"series_id", nullptr}, {"total_duration", nullptr},
            {"created_at", "2026-01-01T00:00:00Z"}, {"updated_at", toJsonString(updatedAt)}};
    }

    std::shared_ptr<BackendClient> shared;
    std::unique_ptr<FavoritesRepository> favorites;
    std::unique_ptr<WatchLaterRepository> watchLater;
    std::unique_ptr<ContinueWatchingRepository> progress;
    std::unique_ptr<CategoryVisibilityRepository> visibility;
    LogCapture log;
};

TEST_F(UserListBackendTest, StreamListsUpsertOnTheStreamKeyAndReadBackNewestFirst)
{
    signIn();
    // An id with a double quote in it, which has to survive both the JSON body of the upsert and
    // the filter of the removal below.
    const QString quoted = QStringLiteral("9\"x");
    const Result<FavoriteItem> added = runTask(favorites->add(kAccount, quoted, StreamType::movie));
    ASSERT_TRUE(added.isSuccess()) << added.errorMessage().toStdString();
    EXPECT_EQ(added.value()->userId, userId);
    EXPECT_EQ(added.value()->streamId, quoted);
    EXPECT_FALSE(added.value()->id.isEmpty()) << "the service's id";

    const RecordedRequest upsert = lastTableRequest("favorites");
    EXPECT_EQ(upsert.method, "POST");
    // The conflict target names the columns that make a row unique. Together with the merge
    // preference it turns an insert of a known stream into an update of its row, where a plain
    // insert would clash with the key.
    EXPECT_EQ(upsert.queryValue(QStringLiteral("on_conflict")), QStringLiteral("user_id,account_id,stream_type,stream_id"));
    EXPECT_EQ(upsert.header("Prefer"), "resolution=merge-duplicates,return=representation");
    // This media type asks for one bare object in place of an array, which fits an add that gives
    // back a single item.
    EXPECT_EQ(upsert.header("Accept"), "application/vnd.pgrst.object+json");
    EXPECT_EQ(keysOf(bodyOf(upsert)), (std::vector<std::string>{"user_id", "account_id", "stream_id", "stream_type"})) << "created_at is the service's";

    // The same stream again merges into the stored row.
    clock->advance(std::chrono::seconds(5));
    const Result<FavoriteItem> again = runTask(favorites->add(kAccount, quoted, StreamType::movie));
    EXPECT_EQ(again.value()->id, added.value()->id);
    EXPECT_EQ(standin.rows(QStringLiteral("favorites")).size(), 1U);

    clock->advance(std::chrono::seconds(5));
    // Added ten seconds after the first add and five after the repeat, so it is the newest whether
    // or not the repeat touched the first row's time.
    ASSERT_TRUE(runTask(favorites->add(kAccount, QStringLiteral("10"), StreamType::series)).isSuccess());
    const auto loaded = runTask(favorites->load(kAccount));
    ASSERT_TRUE(loaded.isSuccess());
    ASSERT_EQ(loaded.value()->size(), 2U);
    EXPECT_EQ(loaded.value()->at(0).key(), QStringLiteral("series:10"));
    EXPECT_EQ(loaded.value()->at(1).key(), QStringLiteral("movie:") + quoted);
    const RecordedRequest query = lastTableRequest("favorites");
    EXPECT_EQ(query.queryValue(QStringLiteral("order")), QStringLiteral("created_at.desc.nullslast"));
    EXPECT_EQ(query.queryValue(QStringLiteral("user_id")), QStringLiteral("eq.") + userId);
    EXPECT_EQ(query.queryValue(QStringLiteral("account_id")), QStringLiteral("eq.") + kAccount);
    // Favourites load without a limit, whereas the progress load further down is capped at 200.
    EXPECT_FALSE(query.queryValue(QStringLiteral("limit")).has_value());

    // contains: the type narrows the check only when given.
    EXPECT_EQ(runTask(favorites->contains(kAccount, QStringLiteral("10"), StreamType::series)), Result<bool>::success(true));
    // One column of one row is enough to know whether the stream is there.
    EXPECT_EQ(lastTableRequest("favorites").queryValue(QStringLiteral("select")), QStringLiteral("stream_id"));
    EXPECT_EQ(lastTableRequest("favorites").queryValue(QStringLiteral("limit")), QStringLiteral("1"));
    // Stream 10 is stored as a series, so asking for a movie finds nothing, while asking without a
    // type finds it.
    EXPECT_EQ(runTask(favorites->contains(kAccount, QStringLiteral("10"), StreamType::movie)), Result<bool>::success(false));
    EXPECT_EQ(runTask(favorites->contains(kAccount, QStringLiteral("10"))), Result<bool>::success(true));
    EXPECT_FALSE(lastTableRequest("favorites").queryValue(QStringLiteral("stream_type")).has_value());

    ASSERT_TRUE(runTask(favorites->remove(kAccount, quoted, StreamType::movie)).isSuccess());
    const RecordedRequest removal = lastTableRequest("favorites");
    EXPECT_EQ(removal.method, "DELETE");
    // An eq filter takes the value as it is, so the quote needs no escaping here. The list filter
    // used to remove progress does need it.
    EXPECT_EQ(removal.queryValue(QStringLiteral("stream_id")), QStringLiteral("eq.") + quoted);
    EXPECT_EQ(removal.queryValue(QStringLiteral("stream_type")), QStringLiteral("eq.movie"));
    EXPECT_EQ(streamIdsOf(standin.rows(QStringLiteral("favorites"))), QStringList{QStringLiteral("10")});

    // Watch later is the same over its own table.
    ASSERT_TRUE(runTask(watchLater->add(kAccount, QStringLiteral("10"), StreamType::series)).isSuccess());
    EXPECT_EQ(standin.rows(QStringLiteral("watch_later")).size(), 1U);
    EXPECT_EQ(runTask(watchLater->contains(kAccount, QStringLiteral("10"))), Result<bool>::success(true));
}

TEST_F(UserListBackendTest, ProgressUpsertsKeepTheRowAndTheLoadIsCappedAndOrdered)
{
    signIn();
    const Result<WatchProgress> first = runTask(progress->save(kAccount, 60, QStringLiteral("s1"), QStringLiteral("e1"), StreamType::series, 1800));
    ASSERT_TRUE(first.isSuccess()) << first.errorMessage().toStdString();
    const RecordedRequest upsert = lastTableRequest("continue_watching");
    EXPECT_EQ(upsert.queryValue(QStringLiteral("on_conflict")), QStringLiteral("user_id,account_id,stream_type,stream_id"));
    // created_at is not among the columns sent, and that is why the merge on the second save
    // leaves the stored creation time alone.
    EXPECT_EQ(keysOf(bodyOf(upsert)), (std::vector<std::string>{"user_id", "account_id", "stream_id", "stream_type", "series_id", "duration",
                                          "total_duration", "updated_at"}));
    // The update time is the client's, so moving the test's clock is what makes one save newer
    // than another.
    EXPECT_EQ(bodyOf(upsert).at("updated_at"), json::value(toJsonString(clock->now().toIso8601())));

    clock->advance(std::chrono::seconds(30));
    // Neither a series nor a total is given this time. The row keeps its id and creation time, but
    // both columns are sent as null; the guest profile, by contrast, keeps the earlier total.
    const Result<WatchProgress> second = runTask(progress->save(kAccount, 90, std::nullopt, QStringLiteral("e1"), StreamType::series, std::nullopt));
    ASSERT_TRUE(second.isSuccess());
    EXPECT_EQ(second.value()->id, first.value()->id);
    EXPECT_EQ(second.value()->createdAt, first.value()->createdAt);
    EXPECT_EQ(second.value()->duration, 90);
    EXPECT_FALSE(second.value()->seriesId.has_value()) << "sent as null";
    EXPECT_TRUE(bodyOf(lastTableRequest("continue_watching")).at("total_duration").is_null());

    // 205 stored rows: the newest 200 come back.
    for (int i = 0; i < 205; ++i) {
        standin.putRow(QStringLiteral("continue_watching"),
            progressRow(userId, QString::number(1000 + i), QStringLiteral("2026-01-0%1T00:00:00Z").arg(1 + i % 9)));
    }
    const auto loaded = runTask(progress->load(kAccount));
    ASSERT_TRUE(loaded.isSuccess()) << loaded.errorMessage().toStdString();
    EXPECT_EQ(loaded.value()->size(), 200U);
    EXPECT_EQ(loaded.value()->front().streamId, QStringLiteral("e1")) << "saved last, newest";
    // Many rows share a date, so their exact sequence is not fixed. This only demands that no row
    // stands after one it should come before, and equal times pass.
    EXPECT_TRUE(std::is_sorted(loaded.value()->begin(), loaded.value()->end(), &WatchProgress::compareNewestFirst));
    EXPECT_EQ(lastTableRequest("continue_watching").queryValue(QStringLiteral("limit")), QStringLiteral("200"));
    EXPECT_EQ(lastTableRequest("continue_watching").queryValue(QStringLiteral("order")), QStringLiteral("updated_at.desc.nullslast"));
}

TEST_F(UserListBackendTest, ProgressRemovalSendsQuotedIdsAndRemovesOnlyThoseOfTheType)
{
    signIn();
    // The second and third ids hold the characters that have a meaning inside a quoted list: the
    // double quote, the backslash and the comma.
    const QStringList ids{QStringLiteral("e1"), QStringLiteral("say \"hi\""), QStringLiteral("a\\b,c")};
    for (const QString& id : ids) ASSERT_TRUE(runTask(progress->save(kAccount, 5, QStringLiteral("s1"), id, StreamType::series, std::nullopt)).isSuccess());
    // The same stream id as a movie. It must outlive the removal below, which names e1 but only
    // for series.
    ASSERT_TRUE(runTask(progress->save(kAccount, 5, std::nullopt, QStringLiteral("e1"), StreamType::movie, std::nullopt)).isSuccess());

    ASSERT_TRUE(runTask(progress->remove(kAccount, ids, StreamType::series)).isSuccess());
    const RecordedRequest removal = lastTableRequest("continue_watching");
    EXPECT_EQ(removal.method, "DELETE");
    // Each id is wrapped in double quotes, with a backslash put before every quote and backslash
    // inside it. So a\b,c is sent with its backslash doubled, and its comma stays within the
    // quotes and does not split the id in two.
    EXPECT_EQ(removal.queryValue(QStringLiteral("stream_id")), QStringLiteral(R"(in.("e1","say \"hi\"","a\\b,c"))"));
    EXPECT_EQ(removal.queryValue(QStringLiteral("stream_type")), QStringLiteral("eq.series"));
    // Four rows were stored. The three series go, and the movie with the shared id is left.
    const json::array left = standin.rows(QStringLiteral("continue_watching"));
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0].at("stream_type"), json::value("movie"));

    // The earlier requests are forgotten first, so any request found afterwards can only come from
    // the removal with no ids.
    standin.clearRequests();
    EXPECT_TRUE(runTask(progress->remove(kAccount, {}, StreamType::series)).isSuccess());
    EXPECT_TRUE(standin.requestsTo("/rest/v1/continue_watching").isEmpty()) << "nothing to remove, nothing sent";
}

TEST_F(UserListBackendTest, CategoryChoicesUpsertOnTheirKeyAndLoadOnlyTheAccount)
{
    signIn();
    const auto hidden = runTask(visibility->save(kAccount, QStringLiteral("adult"), StreamType::live, false));
    ASSERT_TRUE(hidden.isSuccess()) << hidden.errorMessage().toStdString();
    EXPECT_FALSE(hidden.value()->isVisible);
    const RecordedRequest upsert = lastTableRequest("category_visibility");
    // A choice is unique per user, account, content type and category. The same category can
    // therefore be hidden for live and for movies independently.
    EXPECT_EQ(upsert.queryValue(QStringLiteral("on_conflict")), QStringLiteral("user_id,account_id,content_type,category_id"));
    EXPECT_EQ(keysOf(bodyOf(upsert)), (std::vector<std::string>{"user_id", "account_id", "content_type", "category_id", "is_visible", "updated_at"}));

    // Same key, opposite choice: the stored row is updated, as its unchanged id shows.
    const auto shown = runTask(visibility->save(kAccount, QStringLiteral("adult"), StreamType::live, true));
    EXPECT_EQ(shown.value()->id, hidden.value()->id);
    ASSERT_TRUE(runTask(visibility->save(kAccount, QStringLiteral("adult"), StreamType::movie, false)).isSuccess());
    ASSERT_TRUE(runTask(visibility->save(QStringLiteral("acc-2"), QStringLiteral("news"), StreamType::live, false)).isSuccess());

    const auto loaded = runTask(visibility->load(kAccount));
    ASSERT_TRUE(loaded.isSuccess());
    // Of the three rows now stored, the live and movie choices for adult belong to this account;
    // the news row is acc-2's and must not be loaded.
    ASSERT_EQ(loaded.value()->size(), 2U);
    const RecordedRequest query = lastTableRequest("category_visibility");
    // No order is asked for, so callers cannot count on one for rows from the service.
    EXPECT_FALSE(query.queryValue(QStringLiteral("order")).has_value());
    EXPECT_FALSE(query.queryValue(QStringLiteral("limit")).has_value());
}

TEST_F(UserListBackendTest, SignedOutEveryOperationAnswersItsSignInTextAndSendsNothing)
{
    // There is no signIn in this test. Each repository has one text that all its operations give
    // back, so a user is told what to sign in for and not which call failed.
    const QString favoritesText = QStringLiteral("You need to sign in to use your favorites");
    const QString laterText = QStringLiteral("You need to sign in to use your watch later list");
    const QString progressText = QStringLiteral("You need to sign in to track your progress");
    const QString categoriesText = QStringLiteral("You need to sign in to customize categories");
    EXPECT_EQ(runTask(favorites->add(kAccount, QStringLiteral("1"), StreamType::movie)).errorMessage(), favoritesText);
    EXPECT_EQ(runTask(favorites->contains(kAccount, QStringLiteral("1"))).errorMessage(), favoritesText);
    EXPECT_EQ(runTask(favorites->load(kAccount)).errorMessage(), favoritesText);
    EXPECT_EQ(runTask(favorites->remove(kAccount, QStringLiteral("1"), StreamType::movie)).errorMessage(), favoritesText);
    EXPECT_EQ(runTask(watchLater->load(kAccount)).errorMessage(), laterText);
    EXPECT_EQ(runTask(progress->save(kAccount, 1, std::nullopt, QStringLiteral("1"), StreamType::movie, std::nullopt)).errorMessage(), progressText);
    EXPECT_EQ(runTask(progress->remove(kAccount, {QStringLiteral("1")}, StreamType::movie)).errorMessage(), progressText);
    EXPECT_EQ(runTask(visibility->load(kAccount)).errorMessage(), categoriesText);
    EXPECT_EQ(runTask(visibility->save(kAccount, QStringLiteral("1"), StreamType::movie, false)).errorMessage(), categoriesText);
    // Only requests to the tables count here; whatever else the fixture may have sent is left out
    // of the check.
    for (const auto& request : standin.requests()) EXPECT_FALSE(request.path.startsWith("/rest/v1/")) << request.path.toStdString();
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Failed to load favorites: ")).isEmpty()) << "the cause reaches the log";
}

// Replies the tables never give: each fails the operation with its label.
TEST_F(UserListBackendTest, RepliesThatAreNotTheTablesFailWithTheOperationsText)
{
    signIn();
    // The operation is held as a function and not as a result, because it may run only once the
    // reply for its path has been set.
    struct Case {
        const char* name;
        QByteArray path;
        ScriptedResponse reply;
        std::function<QString()> run;
        QString expected;
    };
    // Builds a favourites row without created_at, with room for further members before the closing
    // brace. It carries the signed-in user's id, so it is not passed over as someone else's row
    // and the missing column is what makes the load fail.
    const auto favoriteRow = [this](const char* extra) {
        return QByteArray(R"({"id":"f1","user_id":")") + userId.toUtf8() + R"(","account_id":"acc-1","stream_id":"1","stream_type":"movie")" + extra + "}";
    };
    // Each reply is wrong in one way: a missing column, a body that is not JSON, an object in
    // place of an array, another user's row, a value of the wrong type or an error status. For the
    // foreign row the operation matters: an add fails on it, because its one row is the whole
    // answer, while a load drops such rows and goes on.
    const QList<Case> cases{
        {"a row without created_at", "/rest/v1/favorites", ScriptedResponse::json("[" + favoriteRow("") + "]"),
            [this] { return runTask(favorites->load(kAccount)).errorMessage(); }, QStringLiteral("Failed to load favorites")},
        {"HTML where JSON belongs", "/rest/v1/watch_later", ScriptedResponse::html("<html><body>Bad gateway</body></html>"),
            [this] { return runTask(watchLater->load(kAccount)).errorMessage(); }, QStringLiteral("Failed to load watch later list")},
        {"an object where rows belong", "/rest/v1/continue_watching", ScriptedResponse::json(R"({"rows":[]})"),
            [this] { return runTask(progress->load(kAccount)).errorMessage(); }, QStringLiteral("Failed to load continue watching")},
        {"a stored row of another user", "/rest/v1/favorites",
            ScriptedResponse::json(R"({"id":"f1","user_id":"someone-else","account_id":"acc-1","stream_id":"1","stream_type":"movie","created_at":"2026-01-01T00:00:00Z"})", 201),
            [this] { return runTask(favorites->add(kAccount, QStringLiteral("1"), StreamType::movie)).errorMessage(); },
            QStringLiteral("Failed to add favorite")},
        {"is_visible as text", "/rest/v1/category_visibility",
            ScriptedResponse::json(QByteArray(R"({"id":"c","user_id":")") + userId.toUtf8() + R"(","account_id":"acc-1","content_type":"live","category_id":"1","is_visible":"no"})", 201),
            [this] { return runTask(visibility->save(kAccount, QStringLiteral("1"), StreamType::live, false)).errorMessage(); },
            QStringLiteral("Failed to save category visibility")},
        {"a server error", "/rest/v1/continue_watching", ScriptedResponse::json(R"({"code":"XX000","message":"boom"})", 500),
            [this] { return runTask(progress->remove(kAccount, {QStringLiteral("1")}, StreamType::movie)).errorMessage(); },
            QStringLiteral("Failed to delete continue watching")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin.scriptReply(c.path, c.reply);
        EXPECT_EQ(c.run(), c.expected);
        // Taking the script away lets the table answer for itself again, so one case's reply
        // cannot reach a later case on the same path.
        standin.scriptReply(c.path, std::nullopt);
    }
    // Here no reply comes at all, and the caller still gets the operation's own text. The failure
    // is limited to this path and lifted straight afterwards.
    standin.setFailure(testing::StandinFailure::unreachable, "/rest/v1/favorites");
    EXPECT_EQ(runTask(favorites->contains(kAccount, QStringLiteral("1"))).errorMessage(), QStringLiteral("Failed to check favorite")) << "a dropped connection";
    standin.setFailure(testing::StandinFailure::none);
    EXPECT_FALSE(log.linesContaining(QStringLiteral("created_at")).isEmpty()) << "the missing column is named in the log";
}

TEST_F(UserListBackendTest, RowsOfAnotherUserAreNeverShown)
{
    signIn();
    ASSERT_TRUE(runTask(favorites->add(kAccount, QStringLiteral("mine"), StreamType::movie)).isSuccess());
    const json::array stored = standin.rows(QStringLiteral("favorites"));
    // Copied from a real row and changed only in its id, user and stream. It is otherwise well
    // formed, so the user id is the one reason to drop it.
    json::object foreign = stored[0].as_object();
    foreign["id"] = "f-other";
    foreign["user_id"] = "someone-else";
    foreign["stream_id"] = "theirs";
    json::array reply = stored;
    reply.push_back(foreign);
    // The load filters by user, so a normal answer would not hold the foreign row. The scripted
    // reply brings it past that filter and tests the check made on the rows received: two arrive
    // and one is kept.
    standin.scriptReply("/rest/v1/favorites", ScriptedResponse::json(serializeJson(reply)));
    const auto loaded = runTask(favorites->load(kAccount));
    // Removed before the assertions, which can leave the test early.
    standin.scriptReply("/rest/v1/favorites", std::nullopt);
    ASSERT_TRUE(loaded.isSuccess());
    ASSERT_EQ(loaded.value()->size(), 1U);
    EXPECT_EQ(loaded.value()->front().streamId, QStringLiteral("mine"));
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Dropped 1 rows of another user from favorites")).isEmpty());

    // And the service refuses a row written for somebody else.
    const auto refused = errorOf<PostgrestError>(client->from(QStringLiteral("watch_later"))
            .upsert(json::object{{"user_id", "someone-else"}, {"account_id", "acc-1"}, {"stream_id", "1"}, {"stream_type", "movie"}},
                QStringLiteral("user_id,account_id,stream_type,stream_id"))
            .returning()
            .single()
            .execute());
    // The row has the same four columns that a normal add sends, so the user id is what gets it
    // turned down.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), QStringLiteral("42501"));
}

// The stand-in holds the client to the tables' schema and keys, so a wrong
// request fails here as it would on the service.
TEST_F(UserListBackendTest, TheStandInRefusesRequestsTheTablesWouldRefuse)
{
    signIn();
    // A row the favourites table would accept. The upsert cases take it as a base and spoil one
    // thing each, so the code they get back has one cause.
    const json::object row{{"user_id", toJsonString(userId)}, {"account_id", "acc-1"}, {"stream_id", "1"}, {"stream_type", "movie"}};
    struct Case {
        const char* name;
        std::function<TableQuery()> build;
        QString code;
    };
    // Codes starting with PGRST are PostgREST's own, and the five-character ones are PostgreSQL's.
    // In the first case user_id and stream_id are both part of the key, but a conflict target has
    // to match a whole unique key. In the last one the filter is valid and simply finds nothing;
    // it is an error only because single asks for exactly one row.
    const QList<Case> cases{
        {"conflict target that is no key",
            [&] { return client->from(QStringLiteral("favorites")).upsert(row, QStringLiteral("user_id,stream_id")).returning().single(); },
            QStringLiteral("42P10")},
        {"unknown column",
            [&] {
                json::object extra = row;
                // The other columns stay valid, so the extra one is what the request fails on.
                extra["position"] = 5;
                return client->from(QStringLiteral("favorites")).upsert(extra, QStringLiteral("user_id,account_id,stream_type,stream_id"));
            },
            QStringLiteral("PGRST204")},
        {"duration of the wrong kind",
            [&] {
                json::object wrong = row;
                // The digits are sent as text. The column wants a JSON number, so "12" is turned
                // down although it could be read as one.
                wrong["duration"] = "12";
                wrong["updated_at"] = "2026-01-01T00:00:00Z";
                return client->from(QStringLiteral("continue_watching")).upsert(wrong, QStringLiteral("user_id,account_id,stream_type,stream_id"));
            },
            QStringLiteral("22P02")},
        {"a required column missing",
            [&] { return client->from(QStringLiteral("category_visibility")).insert(json::object{{"user_id", toJsonString(userId)}}); },
            QStringLiteral("23502")},
        {"filter on a column that does not exist",
            [&] { return client->from(QStringLiteral("favorites")).select().eq(QStringLiteral("userid"), userId); }, QStringLiteral("42703")},
        {"an object that matched no row",
            [&] { return client->from(QStringLiteral("favorites")).select().eq(QStringLiteral("stream_id"), QStringLiteral("none")).single(); },
            QStringLiteral("PGRST116")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The query is built and sent here, under the trace with the case's name, so a failure can
        // be told apart from the others.
        const auto error = errorOf<PostgrestError>(c.build().execute());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.code);
    }
    // A request that was turned down must not have stored anything on the way, including the
    // upserts whose row was valid apart from one detail.
    EXPECT_TRUE(standin.rows(QStringLiteral("favorites")).empty());
}

} // namespace
} // namespace tavelin
