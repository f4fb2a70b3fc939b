#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace tavelin {

// An immutable state of a list holder: exactly one of its alternatives
// (initial, loading, loaded, error), compared by value.
template <class... Alternatives>
class ListState {
public:
    template <class T>
        requires(std::is_same_v<std::decay_t<T>, Alternatives> || ...)
    ListState(T value) : value_(std::move(value)) {}

    template <class T>
    bool is() const { return std::holds_alternative<T>(value_); }
    // The alternative when it is the current one, else none.
    template <class T>
    const T* as() const { return std::get_if<T>(&value_); }

    bool operator==(const ListState&) const = default;

private:
    std::variant<Alternatives...> value_;
};

} // namespace tavelin
