#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace tavelin {

// An exception that carries a text. Code that raises inside a repository or a
// use case raises this (or a subclass); the boundary turns it into a Failure.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// A state error, such as a read of a process-wide value before it was set.
class StateError : public AppError {
public:
    using AppError::AppError;
};

// The text form of a thrown value.
QString describeException(const std::exception_ptr& error);
QString describeException(const std::exception& error);

} // namespace tavelin
