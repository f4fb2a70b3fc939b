#pragma once

#include "app/core/errors.h"

namespace tavelin {

// A request the panel answered with a status other than 200, or one that
// could not be sent for a missing id. Its text form is
// "RequestException(<message>)".
class RequestException : public AppError {
public:
    explicit RequestException(const QString& message)
        : AppError(QStringLiteral("RequestException(") + message + u')'), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Any failure of a panel call. The message is the text form of the error
// that caused it; the catalogue builds its failure texts from it.
class XtreamException : public AppError {
public:
    explicit XtreamException(const QString& message) : AppError(message) {}
    const QString& message() const { return text(); }
};

} // namespace tavelin
