/*
 * Checks the process-wide client slot: reading it before it is set throws a StateError, and once
 * set it follows the shared client's session, from no user to the signed-in one.
 */
#include "app/core/backend_access.h"

#include "app/core/errors.h"
#include "tests/backend/backend_fixture.h"

namespace tavelin {
namespace {

class BackendAccessTest : public BackendFixture {
protected:
    // The slot outlives the fixture, so it is emptied to keep this client from reaching the next
    // test.
    void TearDown() override { setBackendClientInstance(nullptr); }
};

TEST_F(BackendAccessTest, TheProcessWideSlotReadsTheClientsSession)
{
    setBackendClientInstance(nullptr);
    for (const auto& read : std::initializer_list<std::function<void()>>{
             [] { backendClientInstance(); }, [] { currentBackendUser(); }, [] { currentUserId(); }}) {
        try {
            read();
            ADD_FAILURE() << "read before the client was set";
        } catch (const StateError& error) {
            EXPECT_EQ(error.text(), QStringLiteral("The backend client has not been initialized. Call initBackendClient() first."));
        }
    }

    std::shared_ptr<BackendClient> shared = makeClient();
    setBackendClientInstance(shared);
    // Without a session the optional read answers nothing, while the requiring one throws.
    EXPECT_EQ(currentUserId(), std::nullopt);
    EXPECT_THROW(requireCurrentUserId(), AppError);

    testing::runTask(shared->auth().signInWithPassword(kEmail, kPassword));
    EXPECT_EQ(currentUserId(), userId);
    EXPECT_EQ(currentBackendUser()->email, kEmail);
    EXPECT_EQ(requireCurrentUserId(), userId);
}

} // namespace
} // namespace tavelin
