#pragma once

#include "app/core/errors.h"
#include "app/core/type_name.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tavelin {

// The one service container: every service, repository, use case, state
// holder and screen controller is registered here once at start-up and looked
// up by type. Lazy singletons belong to the container; factory products belong
// to whoever asked for them.
class ServiceLocator {
public:
    enum class Kind { lazySingleton, factory, factoryWithParam, singleton };
    // Told of every lookup, with how many lookups it runs inside (0 for one
    // made by a caller, 1 for one made by the factory of that lookup...).
    using LookupObserver = std::function<void(std::type_index type, int depth)>;

    static ServiceLocator& instance();

    template <class T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> factory)
    {
        Entry entry;
        entry.kind = Kind::lazySingleton;
        entry.build = [f = std::move(factory)](const std::any*) { return std::shared_ptr<void>(f()); };
        put<T>(std::move(entry));
    }

    template <class T>
    void registerFactory(std::function<std::shared_ptr<T>()> factory)
    {
        Entry entry;
        entry.kind = Kind::factory;
        entry.build = [f = std::move(factory)](const std::any*) { return std::shared_ptr<void>(f()); };
        put<T>(std::move(entry));
    }

    // A lookup without a parameter takes `whenAbsent` when one is given.
    template <class T, class P>
    void registerFactoryWithParam(std::function<std::shared_ptr<T>(P)> factory, std::optional<P> whenAbsent = std::nullopt)
    {
        Entry entry;
        entry.kind = Kind::factoryWithParam;
        entry.build = [f = std::move(factory), whenAbsent](const std::any* param) {
            if (!param && whenAbsent) return std::shared_ptr<void>(f(*whenAbsent));
            if (!param) {
                throw AppError(QStringLiteral("ServiceLocator: ") + typeNameOf<T>() + QStringLiteral(" needs a parameter"));
            }
            const P* value = std::any_cast<P>(param);
            if (!value) {
                throw AppError(QStringLiteral("ServiceLocator: wrong parameter type for ") + typeNameOf<T>());
            }
            return std::shared_ptr<void>(f(*value));
        };
        put<T>(std::move(entry));
    }

    template <class T>
    void registerSingleton(std::shared_ptr<T> instance)
    {
        Entry entry;
        entry.kind = Kind::singleton;
        entry.instance = std::shared_ptr<void>(std::move(instance));
        put<T>(std::move(entry));
    }

    template <class T>
    bool isRegistered() const
    {
        return entries_.count(std::type_index(typeid(T))) != 0;
    }

    // Throws AppError for a type without a registration.
    template <class T>
    std::shared_ptr<T> get()
    {
        return std::static_pointer_cast<T>(resolve(std::type_index(typeid(T)), typeNameOf<T>(), nullptr));
    }

    template <class T, class P>
    std::shared_ptr<T> get(P param)
    {
        const std::any value(std::move(param));
        return std::static_pointer_cast<T>(resolve(std::type_index(typeid(T)), typeNameOf<T>(), &value));
    }

    // How a type is registered; none when it is not.
    std::optional<Kind> kindOf(std::type_index type) const;
    // Whether the container holds an instance of the type: a singleton, or a
    // lazy singleton looked up before.
    bool holdsInstance(std::type_index type) const;
    std::vector<std::type_index> registeredTypes() const;
    void setLookupObserver(LookupObserver observer);

    // Drops every registration and instance; for tests.
    void reset();

private:
    struct Entry {
        Kind kind = Kind::factory;
        std::function<std::shared_ptr<void>(const std::any*)> build;
        std::shared_ptr<void> instance;
    };

    template <class T>
    void put(Entry entry)
    {
        entries_[std::type_index(typeid(T))] = std::move(entry);
    }

    std::shared_ptr<void> resolve(std::type_index type, const QString& name, const std::any* param);

    std::unordered_map<std::type_index, Entry> entries_;
    LookupObserver lookupObserver_;
    int lookupDepth_ = 0;
};

} // namespace tavelin
