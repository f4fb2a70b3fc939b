#pragma once

#include "app/helpdesk/inbox/support_inbox.h"
#include "app/helpdesk/tickets/backend_support_data_source.h"
#include "app/helpdesk/tickets/support_repository.h"

#include "tests/support/backend_fixture.h"
#include "tests/support/backend_standin/standin_support.h"
#include "tests/support/recording_crash_reporter.h"

namespace tavelin {

// The support repository over the real client and the service stand-in, and
// tickets put straight into the service's table.
class SupportWorld : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        shared = std::shared_ptr<BackendClient>(client.get(), [](BackendClient*) {});
        repository = std::make_shared<SupportRepositoryImpl>(std::make_shared<BackendSupportDataSource>(shared, clock), logger);
    }

    // A ticket of the user (or of ownerId) as the service stores it, a bug report unless told.
    void putTicket(const QString& id, const char* status, const char* updatedAt, json::value lastReply = nullptr, json::value lastRead = nullptr,
        std::optional<QString> ownerId = std::nullopt, const char* type = "bug")
    {
        standin.putRow(QStringLiteral("support_tickets"),
            json::object{{"id", toJsonString(id)}, {"user_id", toJsonString(ownerId.value_or(userId))}, {"subject", toJsonString(id)}, {"type", type},
                {"status", status}, {"created_at", "2026-01-01T00:00:00Z"}, {"updated_at", updatedAt}, {"closed_at", nullptr},
                {"last_admin_message_at", std::move(lastReply)}, {"last_read_at", std::move(lastRead)}, {"deleted_at", nullptr}});
    }

    // The inbox over the same service, hearing the client's sign-ins and sign-outs.
    std::shared_ptr<SupportInbox> makeInbox(std::shared_ptr<AppLifecycleObserver> lifecycle = nullptr)
    {
        return std::make_shared<SupportInbox>(std::make_shared<LoadSupportTickets>(repository, logger), &client->auth(),
            [this] { return client->currentUser().has_value(); }, logger, std::move(lifecycle));
    }

    // The loaded variant of a controller's state; fails the test when it is another.
    template <class Loaded, class Controller>
    static const Loaded& loadedOf(const Controller& controller)
    {
        static const Loaded none{};
        const auto* loaded = std::get_if<Loaded>(&controller.state());
        EXPECT_TRUE(loaded) << "not loaded";
        return loaded ? *loaded : none;
    }

    std::shared_ptr<BackendClient> shared;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>();
    std::shared_ptr<SupportRepositoryImpl> repository;
    testing::LogCapture log;
};

} // namespace tavelin
