#pragma once

#include <QString>

#include <optional>

namespace tavelin {

// What an observer learns of a route on the navigator's stack.
struct RouteInfo {
    quint64 id = 0;
    std::optional<QString> name;
    bool isPage = true; // false for dialogs and pop-ups

    bool operator==(const RouteInfo&) const = default;
};

// Told of every change of the navigator's stack, in the order of the changes.
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(const RouteInfo& route, const std::optional<RouteInfo>& previous) = 0;
    virtual void didPop(const RouteInfo& route, const std::optional<RouteInfo>& previous) = 0;
    virtual void didReplace(const RouteInfo& newRoute, const RouteInfo& oldRoute) = 0;
    virtual void didRemove(const RouteInfo& route, const std::optional<RouteInfo>& previous) = 0;
};

} // namespace tavelin
