#pragma once

#include "app/core/errors.h"

namespace tavelin {

// A network failure that the component raising it retries on its own (the
// backend client's session refresh, for one). Error reporting does not record
// it when it escapes: the retry is the handling.
class RetriedNetworkError : public AppError {
public:
    using AppError::AppError;
};

} // namespace tavelin
