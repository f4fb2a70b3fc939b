/*
 * Gets a thrown value's text by rethrowing it and matching its type; standard exceptions pass on
 * to the reference overload.
 */
#include "app/core/errors.h"

namespace tavelin {

QString describeException(const std::exception& error)
{
    if (const auto* app = dynamic_cast<const AppError*>(&error)) {
        return app->text();
    }
    return QString::fromUtf8(error.what());
}

QString describeException(const std::exception_ptr& error)
{
    // Rethrowing a null pointer is undefined behaviour, so null is answered first.
    if (!error) {
        return QStringLiteral("null");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describeException(e);
    } catch (const QString& text) {
        return text;
    } catch (const char* text) {
        return QString::fromUtf8(text);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace tavelin
