#pragma once

#include "app/core/result.h"

#include <optional>

namespace tavelin {

// The outcome of one backend call of the account source: the data on
// success, the ApiError on failure. It never raises.
template <class T>
struct ApiResponse {
    bool success = false;
    std::optional<T> data;
    std::optional<ApiError> error;

    static ApiResponse ok(T value) { return ApiResponse{true, std::move(value), std::nullopt}; }
    static ApiResponse failed(ApiError error) { return ApiResponse{false, std::nullopt, std::move(error)}; }
};

// A success without data.
struct NoData {};

} // namespace tavelin
