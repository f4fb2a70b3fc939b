#pragma once

#include "app/core/errors.h"
#include "app/core/message_key.h"
#include "app/core/result.h"

#include <QList>
#include <QString>

#include <exception>

namespace tavelin {

// The message keys of a catalogue that cannot be loaded, as the browse
// screens show them.
namespace contentfailure {
inline const QString kPanelEmpty = messageKey(u"error_panel_empty");
inline const QString kAccessDenied = messageKey(u"error_panel_access_denied");
inline const QString kDnsResolutionFailed = messageKey(u"error_dns_resolution_failed");
inline const QString kNetworkConnection = messageKey(u"error_network_connection");
inline const QString kConnectionTimeout = messageKey(u"error_connection_timeout");
inline const QString kLoadGeneric = messageKey(u"error_content_load_generic");
} // namespace contentfailure

// An error raised by the catalogue's own checks; its text form is
// "Exception: " followed by its message.
class CatalogCheckError : public AppError {
public:
    explicit CatalogCheckError(const QString& message) : AppError(QStringLiteral("Exception: ") + message) {}
};

// The message of a panel call failure, otherwise the error's own text.
QString errorText(const std::exception_ptr& error);
// label + ": " + errorText(error), masked for anything that may reach a screen or a log.
Failure catalogFailure(const QString& label, const std::exception_ptr& error);
// The content failure key of one error.
QString classifyContentError(const std::exception_ptr& error);
// The key of a load that got no stream at all: the first of access denied,
// host lookup, connection, time-out and generic that occurs among the
// errors' classes; "error_panel_empty" when nothing failed.
QString contentFailureKeyOf(const QList<std::exception_ptr>& errors);

} // namespace tavelin
