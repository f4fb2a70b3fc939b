#pragma once

#include "app/core/service_locator.h"

#include <memory>
#include <tuple>

namespace tavelin {

// The services one factory takes, looked up from left to right, so they come
// into being in the order the registrations give: the arguments of one call
// are evaluated in an order the compiler picks, a braced list in its own.
template <class... Services>
std::tuple<std::shared_ptr<Services>...> lookUpInOrder(ServiceLocator& locator)
{
    return {locator.get<Services>()...};
}

// A service built from the services it takes, looked up in that order.
template <class Built, class... Services>
std::shared_ptr<Built> makeInOrder(ServiceLocator& locator)
{
    return std::apply([](auto&&... services) { return std::make_shared<Built>(std::move(services)...); }, lookUpInOrder<Services...>(locator));
}

} // namespace tavelin
