#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tavelin {

class CrashReporter;

// The source type name of the selected provider account ("none" without
// one), as whoever knows the accounts answers it.
using SourceTypeLookup = std::function<QCoro::Task<QString>()>;

// What the crash context keys are made of at start-up.
struct CrashContext {
    QString appVersion;
    std::optional<int> appBuild;
    // The enabled feature flags as text, or "none".
    QString featureFlags = QStringLiteral("none");
    // None: "none".
    SourceTypeLookup sourceType;
};

// The fixed name of the player's media engine in crash reports.
inline const QString kPlayerEngineName = QStringLiteral("libmpv");

// Sets "app_version", "app_build", "platform", "platform_key",
// "player_engine", "environment", "backend", "feature_flags" and
// "source_type", in that order.
QCoro::Task<> setCrashContextKeys(CrashReporter& reporter, CrashContext context);

} // namespace tavelin
