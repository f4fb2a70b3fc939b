#include "app/core/service_locator.h"

namespace tavelin {

ServiceLocator& ServiceLocator::instance()
{
    static ServiceLocator locator;
    return locator;
}

std::shared_ptr<void> ServiceLocator::resolve(std::type_index type, const QString& name, const std::any* param)
{
    auto it = entries_.find(type);
    if (it == entries_.end()) {
        throw AppError(QStringLiteral("ServiceLocator: no registration for ") + name);
    }
    switch (it->second.kind) {
    case Kind::singleton:
        return it->second.instance;
    case Kind::lazySingleton:
        if (!it->second.instance) {
            // Build first, then store: the factory may look up other services
            // and so rehash the map.
            const auto build = it->second.build;
            auto built = build(nullptr);
            it = entries_.find(type);
            it->second.instance = std::move(built);
        }
        return it->second.instance;
    case Kind::factory: {
        const auto build = it->second.build;
        return build(nullptr);
    }
    case Kind::factoryWithParam: {
        const auto build = it->second.build;
        return build(param);
    }
    }
    return nullptr;
}

void ServiceLocator::reset()
{
    // Move out first so that destructors that look up services find an empty map.
    auto old = std::move(entries_);
    entries_.clear();
}

} // namespace tavelin
