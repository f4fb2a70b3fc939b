#pragma once

#include "app/core/errors.h"

namespace tavelin {

// Any failure of the box store.
class BoxError : public AppError {
public:
    using AppError::AppError;
};

// The box file cannot be decrypted or is damaged: written under another key,
// a ciphertext that fails authentication, or a file that is no box at all.
// Only this kind of failure justifies recreating a box.
class BoxUnreadableError : public BoxError {
public:
    using BoxError::BoxError;
};

// The box file could not be reached: missing rights, a lock held elsewhere, a
// full disk, an I/O error. The content is probably intact, so it must never
// be wiped for this.
class BoxIoError : public BoxError {
public:
    using BoxError::BoxError;
};

// An operation on a box that has been closed (deleted from disk, or closed by
// a key reset).
class BoxClosedError : public BoxError {
public:
    using BoxError::BoxError;
};

} // namespace tavelin
