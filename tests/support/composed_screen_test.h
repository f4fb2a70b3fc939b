#pragma once

#include "app/kit/navigation/navigation_service.h"
#include "app/kit/pages/dialog_service.h"
#include "app/kit/localization/translator.h"
#include "platform/backend/backend_client.h"
#include "platform/securestore/in_memory_secure_store.h"
#include "tests/support/backend_standin/backend_standin.h"
#include "tests/support/box_test_environment.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_analytics.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace tavelin::testing {

// Pages in a window with the app's navigator, dialogs and snack bars, over
// the whole composition and route table of the program: the real
// repositories, the backend client and the service stand-in on loopback
// with one user, the keychain in memory and analytics recorded. The
// navigation's timers move only when a test moves them.
class ComposedScreenTest : public ::testing::Test {
protected:
    static inline const QString kEmail = QStringLiteral("ada@example.com");
    static inline const QString kPassword = QStringLiteral("correct horse 1");

    void SetUp() override;
    void TearDown() override;

    // The window with the navigator; false when it did not come up.
    bool openWindow();

    BoxTestEnvironment boxes;
    BackendStandin standin;
    std::shared_ptr<BackendClient> client;
    std::shared_ptr<InMemorySecureStore> keychain = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<Translator> translator;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock);
    std::shared_ptr<NavigationService> navigation;
    std::shared_ptr<DialogService> dialogs;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QStringList warnings;
};

} // namespace tavelin::testing
