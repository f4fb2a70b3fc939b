#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace tavelin {

// The error value of a failed Result: one text, a readable message or a
// message key that the screens translate ("auth.network", "error_panel_empty").
// A failure may carry a detail beside it (the storage failure's reason), which
// a Result keeps although it holds every failure as a plain Failure.
class Failure {
public:
    Failure() = default;
    explicit Failure(QString message) : message_(std::move(message)) {}
    Failure(QString message, QString detail) : message_(std::move(message)), detail_(std::move(detail)) {}
    virtual ~Failure() = default;

    const QString& message() const { return message_; }
    const QString& detail() const { return detail_; }
    bool operator==(const Failure& other) const { return message_ == other.message_ && detail_ == other.detail_; }

private:
    QString message_;
    QString detail_;
};

// The failure of the account backend calls. Made from an error, its message
// is the error's text form; the backend source raises plain exceptions with a
// text, whose text form reads "Exception: " followed by that text.
class ApiError : public Failure {
public:
    using Failure::Failure;
    static ApiError fromException(const QString& text) { return ApiError(QStringLiteral("Exception: ") + text); }
};

// The outcome of every repository operation and use case. A success of a
// typed result must carry a value to count as a success; use Result<void> for
// operations that produce nothing, and an optional value type where "none" is
// a normal outcome.
template <class T>
class Result {
public:
    using ValueType = T;

    static Result success(T value) { return Result(std::optional<T>(std::move(value)), std::nullopt); }
    // A typed success without a value: not successful, yet without an error.
    static Result success() { return Result(std::nullopt, std::nullopt); }
    static Result failure(Failure error) { return Result(std::nullopt, std::move(error)); }
    static Result failure(const QString& message) { return failure(Failure(message)); }

    bool isSuccess() const { return !error_ && value_.has_value(); }
    const std::optional<T>& value() const { return value_; }
    const std::optional<Failure>& error() const { return error_; }
    // The failure's message, or an empty text on success.
    QString errorMessage() const { return error_ ? error_->message() : QString(); }

    bool operator==(const Result& other) const
    {
        return isSuccess() == other.isSuccess() && value_ == other.value_ && error_ == other.error_;
    }

private:
    Result(std::optional<T> value, std::optional<Failure> error)
        : value_(std::move(value)), error_(std::move(error)) {}

    std::optional<T> value_;
    std::optional<Failure> error_;
};

// The catch-all value type: succeeds without a value.
template <>
class Result<void> {
public:
    using ValueType = void;

    static Result success() { return Result(std::nullopt); }
    static Result failure(Failure error) { return Result(std::move(error)); }
    static Result failure(const QString& message) { return failure(Failure(message)); }

    bool isSuccess() const { return !error_; }
    const std::optional<Failure>& error() const { return error_; }
    QString errorMessage() const { return error_ ? error_->message() : QString(); }

    bool operator==(const Result& other) const { return error_ == other.error_; }

private:
    explicit Result(std::optional<Failure> error) : error_(std::move(error)) {}
    std::optional<Failure> error_;
};

using VoidResult = Result<void>;

} // namespace tavelin
