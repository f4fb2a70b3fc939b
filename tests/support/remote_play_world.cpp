#include "tests/support/remote_play_world.h"

#include "app/core/service_locator.h"
#include "app/users/device/device_id_provider.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/end_running_requests.h"
#include "tests/support/run_task.h"

#include <QElapsedTimer>

namespace tavelin::testing {

RemotePlayWorld::RemotePlayWorld()
{
    // On failure the client, API and repository stay null and ready() false, so a test has to
    // check ready() before it uses them.
    if (!startTavelinService(standin)) return;
    // The user comes first because the account row needs the id that the service gives it.
    userId = standin.addUser(kEmail, kPassword);
    standin.putRow(QStringLiteral("accounts"), json::object{{"id", toJsonString(kAccountId)}, {"user_id", toJsonString(userId)},
                                                   {"name", "Living room"}, {"source_type", "xtream"}});
    // Seeded before the device id provider is made over the same store, so this computer has a
    // known id.
    store->seed(DeviceIdProvider::kKey, kThisComputer);
    client = std::make_shared<BackendClient>(standin.config(), store, clock, scheduler);
    runTask(client->auth().signInWithPassword(kEmail, kPassword));
    api = std::make_shared<RemotePlayApi>(client, std::make_shared<DeviceIdProvider>(store));
    repository = std::make_shared<BackendRemotePlayRepository>(api, logger);
    ready_ = true;
}

// The body runs before the members are destroyed, so requests end while the client and repository
// still exist.
RemotePlayWorld::~RemotePlayWorld() { endRunningRequests(); }

std::unique_ptr<FakeTv> RemotePlayWorld::bringUpTv(const QString& deviceId, const QString& email)
{
    // The TV signs in with the shared password, so a user other than the default one must have
    // been added with that password too.
    auto tv = std::make_unique<FakeTv>(standin.config(), deviceId, QStringLiteral("webos"), clock, scheduler);
    runTask(tv->signIn(email, kPassword));
    return tv;
}

std::shared_ptr<RemotePlayController> RemotePlayWorld::makeController()
{
    RemotePlayController::Dependencies dependencies;
    dependencies.listTargets = std::make_shared<ListPlaybackTargets>(repository, logger);
    dependencies.send = std::make_shared<SendRemotePlay>(repository, logger);
    dependencies.watchCommandStatus = std::make_shared<WatchCommandStatus>(repository);
    dependencies.watchOnlineEvents = std::make_shared<WatchDeviceOnlineEvents>(repository);
    dependencies.analytics = analytics;
    dependencies.scheduler = scheduler;
    auto made = std::make_shared<RemotePlayController>(std::move(dependencies));
    // The connection holds a plain pointer: a shared one captured in the controller's own
    // connection would keep it alive for good.
    RemotePlayController* raw = made.get();
    QObject::connect(raw, &StateHolderBase::stateChanged, raw, [this, raw] {
        // States without a message add nothing, while a message that lasts over several state
        // changes is added each time.
        if (const auto key = remotePlayMessage(raw->state())) messages.append(*key);
    });
    return made;
}

void RemotePlayWorld::registerIn(ServiceLocator& locator)
{
    // The factory keeps this world's address, so the locator must not make controllers after the
    // world is gone.
    locator.registerFactory<RemotePlayController>([this] { return makeController(); });
}

QStringList RemotePlayWorld::results(const QString& event) const
{
    QStringList found;
    for (const auto& logged : analytics->events) {
        // Each matching event adds an entry, even one that carries no result, so the list's length
        // is the event's count.
        if (logged.name == event) found.append(logged.parameters.value(QStringLiteral("result")).toString());
    }
    return found;
}

void RemotePlayWorld::settle()
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

RemotePlayPayload RemotePlayWorld::film(const QString& accountId)
{
    RemotePlayPayload payload;
    payload.type = RemotePlayContentType::movie;
    payload.accountId = accountId;
    payload.streamId = QStringLiteral("501");
    payload.containerExtension = QStringLiteral("mp4");
    payload.title = QStringLiteral("Banded test film");
    return payload;
}

} // namespace tavelin::testing
