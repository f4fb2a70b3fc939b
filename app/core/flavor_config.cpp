/*
 * Keeps one process-wide FlavorConfig in an optional that is empty until initialize() fills it;
 * the flavour queries go through instance(), which throws StateError while it is empty.
 */
#include "app/core/flavor_config.h"

#include "app/core/errors.h"

#include <optional>

namespace tavelin {
namespace {

std::optional<FlavorConfig>& slot()
{
    static std::optional<FlavorConfig> config;
    return config;
}

} // namespace

QString platformName(Platform platform)
{
    return platform == Platform::desktop ? QStringLiteral("desktop") : QStringLiteral("tv");
}

QString FlavorConfig::toString() const
{
    // After initialize() this gives "FlavorConfig(desktop: Tavelin Desktop)".
    return QStringLiteral("FlavorConfig(") + platformName(platform_) + QStringLiteral(": ") + appTitle_ + u')';
}

void FlavorConfig::initialize()
{
    slot() = FlavorConfig(Platform::desktop, QStringLiteral("Tavelin Desktop"));
}

const FlavorConfig& FlavorConfig::instance()
{
    if (!slot()) {
        throw StateError(QStringLiteral("FlavorConfig has not been initialized. Call FlavorConfig.initialize() first."));
    }
    // The reference points into the slot, so it must not be used after resetForTesting().
    return *slot();
}

bool FlavorConfig::isTv() { return instance().platform() == Platform::tv; }
bool FlavorConfig::isDesktop() { return instance().platform() == Platform::desktop; }
void FlavorConfig::resetForTesting() { slot().reset(); }

// Catches only StateError, so an unset flavour reads as not TV instead of throwing.
bool isTvFlavourSafe()
{
    try {
        return FlavorConfig::isTv();
    } catch (const StateError&) {
        return false;
    }
}

} // namespace tavelin
