/*
 * Resolves services by type from one map of entries. The header's get() templates end in
 * resolve(), which returns a held instance or runs the entry's build function. That function may
 * look up further services and so re-enter resolve().
 */
#include "app/core/service_locator.h"

namespace tavelin {

ServiceLocator& ServiceLocator::instance()
{
    static ServiceLocator locator;
    return locator;
}

std::shared_ptr<void> ServiceLocator::resolve(std::type_index type, const QString& name, const std::any* param)
{
    // Runs before the entry is searched, so it hears of unregistered types too.
    if (lookupObserver_) lookupObserver_(type, lookupDepth_);
    // Lookups made by the factory below count one deeper.
    struct Deeper {
        int& depth;
        explicit Deeper(int& d) : depth(d) { ++depth; }
        // Restores the depth even when a factory throws.
        ~Deeper() { --depth; }
    } const deeper(lookupDepth_);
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
            // Lazy singletons must not need each other in a circle: the instance is stored only
            // after build returns, so the lookups would recurse without end. If build throws,
            // nothing is stored and the next lookup tries again.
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
        // param is null for a lookup without one; build then uses the registered default or
        // throws.
        return build(param);
    }
    }
    return nullptr;
}

std::optional<ServiceLocator::Kind> ServiceLocator::kindOf(std::type_index type) const
{
    const auto it = entries_.find(type);
    if (it == entries_.end()) return std::nullopt;
    return it->second.kind;
}

bool ServiceLocator::holdsInstance(std::type_index type) const
{
    const auto it = entries_.find(type);
    return it != entries_.end() && it->second.instance != nullptr;
}

std::vector<std::type_index> ServiceLocator::registeredTypes() const
{
    std::vector<std::type_index> out;
    out.reserve(entries_.size());
    for (const auto& [type, entry] : entries_) out.push_back(type);
    return out;
}

void ServiceLocator::setLookupObserver(LookupObserver observer)
{
    lookupObserver_ = std::move(observer);
}

void ServiceLocator::reset()
{
    lookupObserver_ = nullptr;
    // Move out first so that destructors that look up services find an empty map.
    auto old = std::move(entries_);
    // A moved-from map is not guaranteed to be empty.
    entries_.clear();
}

} // namespace tavelin
