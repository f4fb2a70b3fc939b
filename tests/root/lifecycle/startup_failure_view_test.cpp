/*
 * Checks how an exception caught at startup becomes a kind, a message and details on a failure
 * view, and how its retry request is limited. One view is shown every failure in turn, so each
 * call to show must replace what the one before left. A second view counts the retry signals:
 * retry emits once and then stays quiet until show is called again.
 */
#include "app/core/errors.h"
#include "app/core/secure_key_value_store.h"
#include "app/kit/localization/translator.h"
#include "app/player/engine/media_engine.h"
#include "app/root/lifecycle/startup_failure_view.h"
#include "app/storage/secure_storage_failure.h"
#include "platform/backend/backend_config.h"
#include "platform/boxes/box_errors.h"
#include "platform/system/key_value_preferences.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(StartupFailureViewTest, EachFailureSaysWhatToDoAndShowsItsOwnTextMasked)
{
    const struct {
        const char* name;
        // The exception pointer keeps the concrete type, which is what separates the rows: the
        // same storage exception counts as keychain when the key is unavailable but as storage
        // when the key is corrupt.
        std::exception_ptr error;
        StartupFailureKind kind;
    } cases[] = {
        {"a locked keychain", std::make_exception_ptr(SecureStoreUnavailableError(QStringLiteral("locked"))), StartupFailureKind::keychain},
        {"a refusing keychain", std::make_exception_ptr(SecureStoreError(QStringLiteral("denied"))), StartupFailureKind::keychain},
        {"a box key the keychain would not give",
            std::make_exception_ptr(SecureStorageException(SecureStorageFailure(SecureStorageFailureReason::unavailable))), StartupFailureKind::keychain},
        {"a damaged box key", std::make_exception_ptr(SecureStorageException(SecureStorageFailure(SecureStorageFailureReason::corruptKey))),
            StartupFailureKind::storage},
        {"an unreadable box", std::make_exception_ptr(BoxIoError(QStringLiteral("Permission denied"))), StartupFailureKind::storage},
        {"no media engine", std::make_exception_ptr(EngineError(QStringLiteral("libmpv could not be created"))), StartupFailureKind::mediaEngine},
        {"bad service settings", std::make_exception_ptr(BackendSettingsError(QStringLiteral("http://user:pw@host.example is refused"))),
            StartupFailureKind::serviceSettings},
        {"anything else", std::make_exception_ptr(std::runtime_error("boom")), StartupFailureKind::other},
    };
    auto translator = std::make_shared<Translator>(std::make_shared<InMemoryPreferences>());
    // The locale is loaded before the view shows anything, so a message that is still a bare key
    // points to a missing text and not to an unloaded language.
    translator->initialize(QStringLiteral("en_US"));
    StartupFailureView view(translator);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.show(c.error);
        EXPECT_EQ(view.kind(), c.kind);
        // A text of its own, not the key.
        EXPECT_FALSE(view.message().startsWith(QStringLiteral("startup_error_")));
        EXPECT_FALSE(view.details().isEmpty());
        // Only the service settings row carries these credentials in its error text, so that row
        // is the real test of the masking.
        EXPECT_FALSE(view.details().contains(QStringLiteral("user:pw"))) << "credentials never reach the screen";
    }
}

TEST(StartupFailureViewTest, ARetryIsAskedForOnceUntilTheNextFailureIsShown)
{
    // No translator is given, as this test reads only the retry state and the signal.
    StartupFailureView view(nullptr);
    int asked = 0;
    QObject::connect(&view, &StartupFailureView::retryRequested, [&] { ++asked; });
    view.show(std::make_exception_ptr(AppError(QStringLiteral("x"))));
    view.retry();
    view.retry();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(view.isRetrying());
    // Showing a failure again ends the retrying state, even when the error has the same text, and
    // so the next retry counts as the second.
    view.show(std::make_exception_ptr(AppError(QStringLiteral("x"))));
    EXPECT_FALSE(view.isRetrying());
    view.retry();
    EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace tavelin
