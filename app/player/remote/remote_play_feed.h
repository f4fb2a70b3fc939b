#pragma once

#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/core/result.h"
#include "platform/backend/row_stream.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

// A stream of results for one listener: results as they come, then, after
// a failure, its end. Everything it delivers arrives on a later turn of the
// event loop, so a listener may drop the feed from inside its callbacks;
// once the feed is gone nothing more arrives.
template <class T>
class ResultFeed {
public:
    using OnResult = std::function<void(const Result<T>&)>;
    using OnEnd = std::function<void()>;

    virtual ~ResultFeed() = default;
    // Starts the feed. Called once.
    virtual void listen(OnResult onResult, OnEnd onEnd = {}) = 0;
};

// The rows of a realtime feed as results: opened when listened to; every
// row list goes through the mapper, whose none delivers nothing and whose
// value is delivered as a success. The first trouble of the source (it
// cannot be opened, it reports a failure, the mapper throws) delivers one
// failure, made by failureOf, and ends the feed.
template <class T>
class RowResultFeed final : public ResultFeed<T> {
public:
    using Source = std::function<QCoro::Task<std::unique_ptr<RowStream>>()>;
    using Mapper = std::function<std::optional<T>(const json::array&)>;
    using FailureOf = std::function<Failure(const std::exception_ptr&)>;

    RowResultFeed(Source source, Mapper mapper, FailureOf failureOf)
        : source_(std::move(source)), mapper_(std::move(mapper)), failureOf_(std::move(failureOf))
    {
    }

    void listen(typename ResultFeed<T>::OnResult onResult, typename ResultFeed<T>::OnEnd onEnd = {}) override
    {
        onResult_ = std::move(onResult);
        onEnd_ = std::move(onEnd);
        open();
    }

private:
    QCoro::Task<> open()
    {
        const std::weak_ptr<bool> alive = alive_;
        std::unique_ptr<RowStream> rows;
        std::exception_ptr error;
        try {
            auto opening = source_();
            rows = co_await opening;
        } catch (...) {
            error = std::current_exception();
        }
        if (alive.expired()) co_return;
        if (error) {
            fail(error);
            co_return;
        }
        rows_ = std::move(rows);
        QObject::connect(rows_.get(), &RowStream::rowsChanged, &context_, [this](const json::array& list) { onRows(list); });
        QObject::connect(rows_.get(), &RowStream::failed, &context_,
            [this](const QString& problem) { fail(std::make_exception_ptr(AppError(problem))); });
    }

    void onRows(const json::array& list)
    {
        if (ended_) return;
        std::optional<T> value;
        try {
            value = mapper_(list);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        if (!value) return;
        deliver(Result<T>::success(std::move(*value)), false);
    }

    void fail(const std::exception_ptr& error)
    {
        if (ended_) return;
        ended_ = true;
        if (rows_) QObject::disconnect(rows_.get(), nullptr, &context_, nullptr);
        deliver(Result<T>::failure(failureOf_(error)), true);
    }

    // On a later turn, from outside the source's own signals; the listener
    // may drop the feed meanwhile or from inside its callback.
    void deliver(Result<T> result, bool last)
    {
        const std::weak_ptr<bool> alive = alive_;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this, alive, result = std::move(result), last] {
            if (alive.expired()) return;
            if (last) rows_.reset();
            const auto onResult = onResult_;
            const auto onEnd = onEnd_;
            onResult(result);
            if (last && !alive.expired() && onEnd) onEnd();
        }, Qt::QueuedConnection);
    }

    Source source_;
    Mapper mapper_;
    FailureOf failureOf_;
    typename ResultFeed<T>::OnResult onResult_;
    typename ResultFeed<T>::OnEnd onEnd_;
    std::unique_ptr<RowStream> rows_;
    bool ended_ = false;
    // The receiver of the source's signals, gone with the feed.
    QObject context_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A feed of one failure, then its end.
template <class T>
class FailedFeed final : public ResultFeed<T> {
public:
    explicit FailedFeed(Failure failure) : failure_(std::move(failure)) {}

    void listen(typename ResultFeed<T>::OnResult onResult, typename ResultFeed<T>::OnEnd onEnd = {}) override
    {
        const std::weak_ptr<bool> alive = alive_;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [alive, failure = failure_, onResult = std::move(onResult), onEnd = std::move(onEnd)] {
            if (alive.expired()) return;
            onResult(Result<T>::failure(failure));
            if (!alive.expired() && onEnd) onEnd();
        }, Qt::QueuedConnection);
    }

private:
    Failure failure_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavelin
