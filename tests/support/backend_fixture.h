#pragma once

#include "platform/backend/backend_client.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/backend_standin/standin_service.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/end_running_requests.h"
#include "tests/support/run_task.h"

#include <QList>

#include <gtest/gtest.h>

#include <memory>

namespace tavelin {

// A client and the service stand-in on loopback, sharing one manual clock:
// tokens expire and timers fire only when a test moves time.
class BackendFixture : public ::testing::Test {
protected:
    BackendFixture() = default;
    // The stand-in on a clock of its own (a service whose clock is off ours).
    explicit BackendFixture(std::shared_ptr<testing::ManualClock> serviceClock) : serviceClock(std::move(serviceClock)) {}

    static inline const QString kEmail = QStringLiteral("ada@example.com");
    static inline const QString kPassword = QStringLiteral("correct horse 1");

    void SetUp() override
    {
        ASSERT_TRUE(standin.start());
        testing::defineTavelinService(standin);
        userId = standin.addUser(kEmail, kPassword);
        client = makeClient();
    }

    // A feed's read or a send a test did not wait for ends before the
    // client goes.
    void TearDown() override { testing::endRunningRequests(); }

    std::unique_ptr<BackendClient> makeClient(std::optional<BackendConfig> config = std::nullopt)
    {
        auto made = std::make_unique<BackendClient>(config.value_or(standin.config()), store, clock, scheduler);
        QObject::connect(&made->auth(), &BackendAuth::authStateChanged, [this](AuthChangeEvent event) { events.append(event); });
        return made;
    }

    void signIn() { testing::runTask(client->auth().signInWithPassword(kEmail, kPassword)); }

    // The error a task raised, as the given type; fails the test when it raised nothing or another type.
    template <class Error, class T>
    std::optional<Error> errorOf(QCoro::Task<T> task)
    {
        try {
            testing::runTask(std::move(task));
        } catch (const Error& error) {
            return error;
        } catch (const std::exception& other) {
            ADD_FAILURE() << "raised another error: " << other.what();
            return std::nullopt;
        }
        ADD_FAILURE() << "raised nothing";
        return std::nullopt;
    }

    // Lets network replies arrive until the condition holds.
    template <class Predicate>
    bool eventually(Predicate condition) { return testing::waitUntil(condition); }

    // A base address where nothing listens.
    static QString closedPortUrl();

    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    std::shared_ptr<testing::ManualScheduler> scheduler = std::make_shared<testing::ManualScheduler>(clock);
    std::shared_ptr<testing::ManualClock> serviceClock = clock;
    testing::BackendStandin standin{serviceClock};
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    QString userId;
    QList<AuthChangeEvent> events;
    std::unique_ptr<BackendClient> client;
};

} // namespace tavelin
