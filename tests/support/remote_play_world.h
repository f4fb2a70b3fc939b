#pragma once

#include "app/player/remote/remote_play_controller.h"
#include "platform/backend/backend_client.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/fake_tv.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_analytics.h"

#include <QStringList>

#include <memory>

namespace tavelin {
class ServiceLocator;
}

namespace tavelin::testing {

// This computer signed in to the service stand-in, with a provider account
// of its own on the service, over the program's remote-play client; TVs
// of the same user come up as the test says. One manual clock for all:
// tokens, the service's stamps and the remote-play timers move only when
// the test advances it.
class RemotePlayWorld {
public:
    static inline const QString kEmail = QStringLiteral("ada@example.com");
    static inline const QString kPassword = QStringLiteral("correct horse 1");
    static inline const QString kAccountId = QStringLiteral("acc-1");
    static inline const QString kThisComputer = QStringLiteral("desktop-1");

    RemotePlayWorld();
    ~RemotePlayWorld();

    // The stand-in listens and this computer is signed in.
    bool ready() const { return ready_; }

    // A TV of the user (or of another), on line and answering.
    std::unique_ptr<FakeTv> bringUpTv(const QString& deviceId, const QString& email = kEmail);
    // A controller over the program's use cases; what it shows is kept in messages.
    std::shared_ptr<RemotePlayController> makeController();
    // The container hands out such controllers.
    void registerIn(ServiceLocator& locator);

    // The analytics results of one event, in order.
    QStringList results(const QString& event) const;
    // Lets replies and the feeds' deliveries on their way arrive (a fifth of
    // a second of real time on loopback).
    static void settle();

    static RemotePlayPayload film(const QString& accountId = kAccountId);

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
    BackendStandin standin{clock};
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<BackendClient> client;
    QString userId;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<RemotePlayApi> api;
    std::shared_ptr<BackendRemotePlayRepository> repository;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    QStringList messages;

private:
    bool ready_ = false;
};

} // namespace tavelin::testing
