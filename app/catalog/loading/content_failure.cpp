/*
 * Turns exceptions from catalogue loading into texts and message keys. An exception is rethrown to
 * learn its type, and where the type does not settle the class, its lower-cased text is searched
 * for known words. A load with several errors is reduced to one key by a fixed ranking of their
 * classes.
 */
#include "app/catalog/loading/content_failure.h"

#include "app/core/http_client.h"
#include "app/core/redaction.h"
#include "app/providers/xtream/request_exception.h"

namespace tavelin {

using namespace contentfailure;

// The pointer must hold an exception, since rethrowing a null one is undefined.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const XtreamException& xtream) {
        return xtream.message();
    } catch (...) {
        return describeException(std::current_exception());
    }
}

Failure catalogFailure(const QString& label, const std::exception_ptr& error)
{
    // The masking comes after the joining, so the label is covered too.
    return Failure(redactSensitiveText(label + QStringLiteral(": ") + errorText(error)));
}

QString classifyContentError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& http) {
        // The time-out of a bounded wait, before the texts are looked at.
        if (http.kind() == HttpErrorKind::timedOut) return kConnectionTimeout;
    } catch (...) {
    }
    // The text is lower-cased once, so the words searched for below have to be written in lower
    // case.
    const QString text = errorText(error).toLower();
    const auto containsAny = [&text](std::initializer_list<const char16_t*> words) {
        for (const char16_t* word : words) {
            if (text.contains(QStringView(word))) return true;
        }
        return false;
    };
    // The order of the tests decides: "SocketException: Failed host lookup" also contains a
    // connection word, yet gives the host lookup key because this test comes first.
    if (containsAny({u"failed host lookup", u"name_not_resolved", u"no address associated"})) return kDnsResolutionFailed;
    if (containsAny({u"timed out", u"timeoutexception"})) return kConnectionTimeout;
    if (containsAny({u"status code 401", u"status code 403"})) return kAccessDenied;
    if (!containsAny({u"socketexception", u"clientexception", u"handshakeexception", u"connection refused", u"connection reset",
            u"network is unreachable"})) {
        return kLoadGeneric;
    }
    return kNetworkConnection;
}

QString contentFailureKeyOf(const QList<std::exception_ptr>& errors)
{
    if (errors.isEmpty()) return kPanelEmpty;
    QList<QString> classes;
    for (const std::exception_ptr& error : errors) classes.append(classifyContentError(error));
    // The ranking counts, not the order of the errors: a time-out followed by a "status code 403"
    // gives access denied.
    for (const QString& key : {kAccessDenied, kDnsResolutionFailed, kNetworkConnection, kConnectionTimeout}) {
        if (classes.contains(key)) return key;
    }
    return kLoadGeneric;
}

} // namespace tavelin
