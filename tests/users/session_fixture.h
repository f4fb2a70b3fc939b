#pragma once

#include "app/users/session/backend_auth_source.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/recording_crash_reporter.h"

#include <QUrlQuery>

#include <functional>

namespace tavelin::testing {

// A browser for the sign-in tests: it takes the provider address, asks the
// service's sign-in page for it (the stand-in signs in at once, or refuses)
// and then makes the redirect's real GET on the loopback server, after any
// requests the test wants to come first (a favicon, a probe).
class LoopbackBrowser final : public UrlLauncher {
public:
    explicit LoopbackBrowser(std::shared_ptr<Scheduler> scheduler) : http_(std::move(scheduler)) {}

    QCoro::Task<bool> launchExternal(QUrl url) override
    {
        opened.append(url);
        if (!accepts) co_return false;
        if (staysAway) co_return true;
        visiting = true;
        startDetachedVisit(url);
        co_return true;
    }

    // The redirect address the provider page sent the browser to.
    QUrl callback;
    // The page the loopback server answered with, once it answered.
    std::optional<HttpResponse> page;
    // True from the launch until the browser has read the page (or given up).
    bool visiting = false;
    QList<QUrl> opened;
    bool accepts = true;
    // Takes the address but never comes back.
    bool staysAway = false;
    // Rewrites the callback before the browser follows it (a forged or lost state).
    std::function<QUrl(QUrl)> rewrite;
    // Requests to the loopback server before the callback, as paths with their query.
    QStringList before;

    // A GET to an address, as a browser tab would send it.
    QCoro::Task<HttpResponse> get(QUrl url, QByteArray method = "GET")
    {
        HttpRequest request;
        request.url = std::move(url);
        request.method = std::move(method);
        request.followRedirects = false;
        request.timeout = Milliseconds(600000);
        co_return co_await http_.send(std::move(request));
    }

private:
    void startDetachedVisit(QUrl url) { (void)visit(std::move(url)); }

    QCoro::Task<> visit(QUrl url)
    {
        try {
            const HttpResponse provider = co_await get(url);
            callback = QUrl(QString::fromUtf8(provider.header("Location")));
            if (rewrite) callback = rewrite(callback);
            for (const QString& path : before) {
                QUrl other = callback;
                other.setPath(path.section(u'?', 0, 0));
                other.setQuery(path.section(u'?', 1));
                (void)co_await get(other);
            }
            page = co_await get(callback);
        } catch (const std::exception&) {
            // The server went away first: no page.
        }
        visiting = false;
    }

    HttpClient http_;
};

// The auth source over the real client and the service stand-in, with the
// marker in the same secure store as the session.
class SessionFixture : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        sharedClient = std::shared_ptr<BackendClient>(client.get(), [](BackendClient*) {});
        source = makeSource();
    }

    std::shared_ptr<BackendAuthSource> makeSource(QList<quint16> ports = loopbackCandidatePorts())
    {
        browserSignIn = std::make_shared<BrowserSignIn>(sharedClient, browser, scheduler, std::move(ports));
        return std::make_shared<BackendAuthSource>(sharedClient, std::make_shared<AppLogger>(), marker, browserSignIn, kConfirmUrl);
    }

    // The marker as the source keeps it: the user and a time in milliseconds.
    void seedMarker(const QString& user, const Instant& at)
    {
        store->seed(VerifiedSessionMarker::kKey, user + u'|' + QString::number(at.millisecondsSinceEpoch()));
    }
    std::optional<QString> markerValue() const
    {
        return store->values().contains(VerifiedSessionMarker::kKey) ? std::optional<QString>(store->values().value(VerifiedSessionMarker::kKey))
                                                                       : std::nullopt;
    }

    // Runs a task while the scheduler moves on by `step` whenever a request
    // to the path has arrived and the task still runs: time-outs fire only
    // once the request is under way.
    template <class T>
    T runPast(QCoro::Task<T> task, const QByteArray& path, Milliseconds step)
    {
        bool done = false;
        std::optional<T> value;
        auto wrapper = [&]() -> QCoro::Task<> {
            value.emplace(co_await std::move(task));
            done = true;
        };
        auto running = wrapper();
        EXPECT_TRUE(waitUntil([&] { return done || !standin.requestsTo(path).isEmpty(); }));
        if (!done) scheduler->advance(step);
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return std::move(*value);
    }

    static inline const QString kConfirmUrl = QStringLiteral("https://site.example/auth/confirm");

    std::shared_ptr<BackendClient> sharedClient;
    std::shared_ptr<VerifiedSessionMarker> marker = std::make_shared<VerifiedSessionMarker>(store, clock);
    std::shared_ptr<LoopbackBrowser> browser = std::make_shared<LoopbackBrowser>(scheduler);
    std::shared_ptr<BrowserSignIn> browserSignIn;
    std::shared_ptr<BackendAuthSource> source;
    LogCapture log;
};

} // namespace tavelin::testing
