#pragma once

#include <QString>

namespace tavelin {

enum class Platform { desktop, tv };

QString platformName(Platform platform);

// The process-wide build flavour. This build is always the desktop flavour;
// code shared with other flavours asks it which road to take.
class FlavorConfig {
public:
    Platform platform() const { return platform_; }
    const QString& appTitle() const { return appTitle_; }

    bool operator==(const FlavorConfig& other) const = default;
    QString toString() const;

    static void initialize();
    // Throws StateError before initialize().
    static const FlavorConfig& instance();
    static bool isTv();
    static bool isDesktop();
    // Clears the configuration; for tests only.
    static void resetForTesting();

private:
    FlavorConfig(Platform platform, QString title) : platform_(platform), appTitle_(std::move(title)) {}

    Platform platform_;
    QString appTitle_;
};

// False for the desktop build, also before FlavorConfig::initialize().
bool isTvFlavourSafe();

} // namespace tavelin
