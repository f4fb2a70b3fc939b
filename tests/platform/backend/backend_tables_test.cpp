#include "tests/support/backend_fixture.h"

namespace tavelin {
namespace {

using testing::runTask;

json::object favorite(const QString& user, const QString& stream, const QString& type = QStringLiteral("movie"))
{
    return json::object{{"user_id", toJsonString(user)}, {"account_id", "acc-1"}, {"stream_id", toJsonString(stream)}, {"stream_type", toJsonString(type)}};
}

QStringList streamIds(const json::value& rows)
{
    QStringList ids;
    for (const auto& row : rows.as_array()) ids.append(fromJsonString(row.at("stream_id").as_string()));
    return ids;
}

class BackendTablesTest : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        signIn();
    }

    QCoro::Task<json::value> addFavorite(const QString& stream, const QString& type = QStringLiteral("movie"))
    {
        return client->from(QStringLiteral("favorites"))
            .upsert(favorite(userId, stream, type), QStringLiteral("user_id,account_id,stream_type,stream_id"))
            .returning()
            .single()
            .execute();
    }
};

// What goes over the wire, exactly as the service reads it.
TEST_F(BackendTablesTest, QueriesAreSentInTheTableInterfaceForm)
{
    struct Case {
        const char* name;
        std::function<TableQuery(BackendClient&)> build;
        QByteArray method;
        QByteArray rawQuery;
        QByteArray prefer;
        QByteArray accept;
    };
    const QList<Case> cases{
        {"select with filters, order and limit",
            [](BackendClient& c) {
                return c.from(QStringLiteral("continue_watching")).select().eq(QStringLiteral("user_id"), QStringLiteral("u 1"))
                    .isNull(QStringLiteral("series_id")).order(QStringLiteral("updated_at"), false).limit(200);
            },
            "GET", "select=*&user_id=eq.u%201&series_id=is.null&order=updated_at.desc.nullslast&limit=200", "", "application/json"},
        {"one column, limit 1",
            [](BackendClient& c) { return c.from(QStringLiteral("favorites")).select(QStringLiteral("stream_id")).eq(QStringLiteral("stream_id"), QStringLiteral("a&b=c")).limit(1); },
            "GET", "select=stream_id&stream_id=eq.a%26b%3Dc&limit=1", "", "application/json"},
        {"in-list with quotes and backslashes",
            [](BackendClient& c) {
                return c.from(QStringLiteral("continue_watching")).remove().in(QStringLiteral("stream_id"),
                    {QStringLiteral("7"), QStringLiteral("say \"hi\""), QStringLiteral("a\\b,c")});
            },
            "DELETE", "stream_id=in.(%227%22,%22say%20%5C%22hi%5C%22%22,%22a%5C%5Cb,c%22)", "return=minimal", "application/json"},
        {"upsert returning one object",
            [](BackendClient& c) {
                return c.from(QStringLiteral("favorites")).upsert(json::object{{"user_id", "x"}}, QStringLiteral("user_id,account_id,stream_type,stream_id")).returning().single();
            },
            "POST", "select=*&on_conflict=user_id,account_id,stream_type,stream_id", "resolution=merge-duplicates,return=representation",
            "application/vnd.pgrst.object+json"},
        {"update without rows back",
            [](BackendClient& c) { return c.from(QStringLiteral("accounts")).update(json::object{{"name", "n"}}).eq(QStringLiteral("id"), QStringLiteral("1")); },
            "PATCH", "id=eq.1", "return=minimal", "application/json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin.clearRequests();
        try {
            runTask(c.build(*client).execute());
        } catch (const PostgrestError&) {
            // Refusals of the row rules do not matter here; the request does.
        }
        const auto requests = standin.requests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].rawQuery, c.rawQuery);
        EXPECT_EQ(requests[0].header("Prefer"), c.prefer);
        EXPECT_EQ(requests[0].header("Accept"), c.accept);
    }
}

TEST_F(BackendTablesTest, TheStandInReadsTheInListBackAsTheIdsThatWereSent)
{
    const QStringList ids{QStringLiteral("7"), QStringLiteral("say \"hi\""), QStringLiteral("a\\b,c"), QStringLiteral("8")};
    for (const QString& id : ids) runTask(addFavorite(id));
    runTask(client->from(QStringLiteral("favorites")).remove().eq(QStringLiteral("user_id"), userId)
        .in(QStringLiteral("stream_id"), {ids[1], ids[2]}).execute());
    EXPECT_EQ(streamIds(standin.rows(QStringLiteral("favorites"))), (QStringList{QStringLiteral("7"), QStringLiteral("8")}));
}

TEST_F(BackendTablesTest, UpsertsMergeOnTheConflictKeyAndReadsFollowOrderAndLimit)
{
    const json::value first = runTask(addFavorite(QStringLiteral("10")));
    const json::value again = runTask(addFavorite(QStringLiteral("10")));
    EXPECT_EQ(first.at("id"), again.at("id"));
    EXPECT_EQ(standin.rows(QStringLiteral("favorites")).size(), 1U);

    standin.putRow(QStringLiteral("favorites"), json::object{{"id", "n"}, {"user_id", toJsonString(userId)}, {"account_id", "acc-1"},
        {"stream_id", "no-date"}, {"stream_type", "movie"}, {"created_at", nullptr}});
    clock->advance(std::chrono::seconds(5));
    runTask(addFavorite(QStringLiteral("11")));
    const json::value newestFirst = runTask(client->from(QStringLiteral("favorites")).select().eq(QStringLiteral("user_id"), userId)
        .order(QStringLiteral("created_at"), false).execute());
    EXPECT_EQ(streamIds(newestFirst), (QStringList{QStringLiteral("11"), QStringLiteral("10"), QStringLiteral("no-date")}));
    const json::value limited = runTask(client->from(QStringLiteral("favorites")).select().order(QStringLiteral("created_at"), false).limit(1).execute());
    EXPECT_EQ(streamIds(limited), QStringList{QStringLiteral("11")});
}

TEST_F(BackendTablesTest, RowRulesKeepUsersApartAndRefusalsCarryTheSqlState)
{
    runTask(addFavorite(QStringLiteral("mine")));
    const QString otherId = standin.addUser(QStringLiteral("eve@example.com"), kPassword);

    // Writing a row for somebody else is refused with the SQL state of insufficient privilege.
    const auto refused = errorOf<PostgrestError>(client->from(QStringLiteral("favorites")).insert(favorite(otherId, QStringLiteral("theirs"))).execute());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), QStringLiteral("42501"));
    EXPECT_EQ(refused->httpStatus(), 403);

    // The other user sees nothing of ours, and cannot delete it.
    store = std::make_shared<InMemorySecureStore>();
    auto other = makeClient();
    runTask(other->auth().signInWithPassword(QStringLiteral("eve@example.com"), kPassword));
    EXPECT_TRUE(runTask(other->from(QStringLiteral("favorites")).select().execute()).as_array().empty());
    const json::value deleted = runTask(other->from(QStringLiteral("favorites")).remove().eq(QStringLiteral("stream_id"), QStringLiteral("mine")).returning().execute());
    EXPECT_TRUE(deleted.as_array().empty());
    EXPECT_EQ(standin.rows(QStringLiteral("favorites")).size(), 1U);
}

TEST_F(BackendTablesTest, WritesGiveRowsBackWhenAskedAndSingleReadsWantExactlyOneRow)
{
    runTask(addFavorite(QStringLiteral("1")));
    runTask(addFavorite(QStringLiteral("2")));
    const json::value updated = runTask(client->from(QStringLiteral("favorites")).update(json::object{{"stream_type", "series"}})
        .eq(QStringLiteral("stream_id"), QStringLiteral("2")).returning().execute());
    ASSERT_EQ(updated.as_array().size(), 1U);
    EXPECT_EQ(updated.as_array()[0].at("stream_type"), json::value("series"));
    EXPECT_TRUE(runTask(client->from(QStringLiteral("favorites")).update(json::object{{"stream_type", "live"}})
        .eq(QStringLiteral("stream_id"), QStringLiteral("none")).execute()).is_null());

    const json::value one = runTask(client->from(QStringLiteral("favorites")).select().eq(QStringLiteral("stream_id"), QStringLiteral("1")).single().execute());
    EXPECT_EQ(one.at("stream_id"), json::value("1"));
    for (const QString& stream : {QStringLiteral("missing"), QString()}) {
        TableQuery query = client->from(QStringLiteral("favorites")).select().single();
        if (!stream.isEmpty()) query.eq(QStringLiteral("stream_id"), stream);
        const auto error = errorOf<PostgrestError>(query.execute());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QStringLiteral("PGRST116"));
    }
}

TEST_F(BackendTablesTest, ProceduresTakeNamedParametersAndTheirErrorsCarryCodeAndMessage)
{
    standin.onProcedure(QStringLiteral("tv_login_approve"), [](const testing::StandinCall& call) {
        if (call.body.at("p_user_code") == json::value("ABCD-1234")) return testing::StandinReply::json(json::value("approved"));
        return testing::StandinReply::error(400, QStringLiteral("P0001"), QStringLiteral("bad code"));
    });
    EXPECT_EQ(runTask(client->rpc(QStringLiteral("tv_login_approve"), json::object{{"p_user_code", "ABCD-1234"}})), json::value("approved"));
    const auto calls = standin.calls(QStringLiteral("tv_login_approve"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].userId, userId);
    EXPECT_EQ(standin.requests().last().path, "/rest/v1/rpc/tv_login_approve");

    const auto error = errorOf<PostgrestError>(client->rpc(QStringLiteral("tv_login_approve"), json::object{{"p_user_code", "nope"}}));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QStringLiteral("P0001"));
    EXPECT_EQ(error->message(), QStringLiteral("bad code"));
    const auto missing = errorOf<PostgrestError>(client->rpc(QStringLiteral("no_such_procedure")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->httpStatus(), 404);
}

TEST_F(BackendTablesTest, TransportTroubleAndMalformedRepliesAreErrorsOfTheirOwn)
{
    standin.onProcedure(QStringLiteral("get_app_runtime_config"), [](const testing::StandinCall&) { return testing::StandinReply::json(json::object()); });
    const auto call = [this] { return client->rpc(QStringLiteral("get_app_runtime_config"), {}, Milliseconds(6000)); };

    standin.setFailure(testing::StandinFailure::malformedJson);
    try {
        runTask(call());
        ADD_FAILURE() << "a malformed reply was accepted";
    } catch (const PostgrestError&) {
        ADD_FAILURE() << "a malformed success reply is not an error reply of the service";
    } catch (const AppError&) {
        SUCCEED();
    }

    standin.setFailure(testing::StandinFailure::serverError);
    const auto serverError = errorOf<PostgrestError>(call());
    ASSERT_TRUE(serverError);
    EXPECT_EQ(serverError->httpStatus(), 500);

    standin.setFailure(testing::StandinFailure::stall);
    auto stalled = call();
    ASSERT_TRUE(eventually([&] { return standin.requests().size() >= 3; }));
    scheduler->advance(Milliseconds(6000));
    try {
        runTask(std::move(stalled));
        ADD_FAILURE() << "no time-out";
    } catch (const BackendTimeoutError&) {
        SUCCEED();
    }

    standin.setFailure(testing::StandinFailure::unreachable);
    EXPECT_TRUE(errorOf<BackendNetworkError>(call()));
}

// A page in place of the service's answer (a portal, a proxy, a gateway)
// gives an error text with the status and a short reason, never the page.
TEST_F(BackendTablesTest, ErrorTextsNameTheStatusAndNeverCarryAPage)
{
    const QByteArray page = "<!DOCTYPE html><html><body><h1>Welcome</h1><script>var secret = 1;</script></body></html>";
    standin.onFunction(QStringLiteral("subtitles"), [](const testing::StandinCall&) { return testing::StandinReply::json(json::object()); });
    struct Case {
        const char* name;
        QByteArray path;
        int status;
        std::function<QCoro::Task<json::value>(BackendClient&)> call;
        QString expected;
    };
    const QList<Case> cases{
        {"procedure, page with 200", "/rest/v1/rpc/get_my_accounts", 200,
            [](BackendClient& c) { return c.rpc(QStringLiteral("get_my_accounts")); }, QStringLiteral("Unexpected reply (HTTP 200, text/html): not JSON")},
        {"table, page with 502", "/rest/v1/favorites", 502, [](BackendClient& c) { return c.from(QStringLiteral("favorites")).select().execute(); },
            QStringLiteral("PostgrestException(message: HTTP 502 Bad Gateway, code: , details: , hint: )")},
        {"procedure, page with 403", "/rest/v1/rpc/get_my_accounts", 403,
            [](BackendClient& c) { return c.rpc(QStringLiteral("get_my_accounts")); },
            QStringLiteral("PostgrestException(message: HTTP 403 Forbidden, code: , details: , hint: )")},
        {"function, page with 503", "/functions/v1/subtitles", 503,
            [](BackendClient& c) { return c.invokeFunction(QStringLiteral("subtitles"), json::object()); },
            QStringLiteral("FunctionException(status: 503, details: HTTP 503 Service Unavailable)")},
        {"function, page with 200 as JSON", "/functions/v1/subtitles", 200,
            [](BackendClient& c) { return c.invokeFunction(QStringLiteral("subtitles"), json::object()); },
            QStringLiteral("FunctionException(status: 200, details: Unexpected reply (HTTP 200, application/json): not JSON)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScriptedResponse reply = testing::ScriptedResponse::html(page, c.status);
        if (QByteArray(c.name).endsWith("as JSON")) reply = testing::ScriptedResponse::json(page, c.status);
        standin.scriptReply(c.path, reply);
        try {
            runTask(c.call(*client));
            ADD_FAILURE() << "no error";
        } catch (const AppError& error) {
            EXPECT_EQ(error.text(), c.expected);
        }
        standin.scriptReply(c.path, std::nullopt);
    }

    // The auth service's calls alike, and a page is no refusal by the service.
    standin.scriptReply("/auth/v1/token", testing::ScriptedResponse::html(page, 403));
    const auto portal = errorOf<AuthRetryableFetchError>(client->auth().signInWithPassword(kEmail, kPassword));
    ASSERT_TRUE(portal);
    EXPECT_EQ(portal->message(), QStringLiteral("Unexpected reply from the auth service (HTTP 403 Forbidden)"));
    EXPECT_EQ(portal->status(), QStringLiteral("403"));
}

TEST_F(BackendTablesTest, EdgeFunctionsAnswerJsonOrTextAndFailWithTheirStatus)
{
    standin.onFunction(QStringLiteral("subtitles"), [](const testing::StandinCall& call) {
        if (call.body.at("action") == json::value("download")) return testing::StandinReply::text("1\n00:00:01,000 --> 00:00:02,000\nHi\n");
        if (call.body.at("action") == json::value("search")) return testing::StandinReply::json(json::object{{"subtitles", json::array()}});
        return testing::StandinReply::json(json::object{{"error", "rate limited"}}, 429);
    });
    EXPECT_EQ(runTask(client->invokeFunction(QStringLiteral("subtitles"), json::object{{"action", "search"}})),
        json::value(json::object{{"subtitles", json::array()}}));
    EXPECT_EQ(runTask(client->invokeFunction(QStringLiteral("subtitles"), json::object{{"action", "download"}})),
        json::value("1\n00:00:01,000 --> 00:00:02,000\nHi\n"));
    EXPECT_EQ(standin.calls(QStringLiteral("subtitles")).last().userId, userId);

    struct Case {
        const char* name;
        std::function<std::unique_ptr<BackendClient>()> makeSubject;
        QString function;
        int status;
    };
    const QList<Case> cases{
        {"error status", [this] { return makeClient(); }, QStringLiteral("subtitles"), 429},
        {"unknown function", [this] { return makeClient(); }, QStringLiteral("nothing-here"), 404},
        {"no reply at all", [this] { return makeClient(BackendConfig{closedPortUrl(), standin.publicKey()}); }, QStringLiteral("subtitles"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto subject = c.makeSubject();
        const auto error = errorOf<FunctionError>(subject->invokeFunction(c.function, json::object{{"action", "other"}}));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), c.status);
    }
}

} // namespace
} // namespace tavelin
