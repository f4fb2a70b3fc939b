/*
 * Lets a text reach the system's launcher only after its scheme has passed a fixed list, and turns
 * failures into false. The overload without a launcher looks up the registered one and delegates
 * to the other.
 */
#include "app/kit/links/external_links.h"

#include "app/core/service_locator.h"
#include "app/core/uri.h"

namespace tavelin {

bool isStoreLink(const QString& text)
{
    const auto uri = parseUriSafely(text.trimmed());
    if (!uri) {
        return false;
    }
    const QString scheme = uri->scheme().toLower();
    if (scheme == u"https") {
        return !uri->host().isEmpty();
    }
    return scheme == u"market" || scheme == u"itms-apps" || scheme == u"itms-appss";
}

QCoro::Task<bool> openExternalUrl(QString text, UrlLauncher& launcher)
{
    if (!isStoreLink(text)) {
        co_return false;
    }
    try {
        const auto uri = parseUriSafely(text.trimmed());
        if (!uri) {
            co_return false;
        }
        // Awaited inside the try, so that an exception from the launch itself also ends as false.
        co_return co_await launcher.launchExternal(*uri);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> openExternalUrl(QString text)
{
    // The other overload takes a reference, so this coroutine's frame must hold the launcher until
    // the await is over.
    std::shared_ptr<UrlLauncher> launcher;
    try {
        launcher = ServiceLocator::instance().get<UrlLauncher>();
    } catch (const std::exception&) {
        co_return false;
    }
    co_return co_await openExternalUrl(std::move(text), *launcher);
}

} // namespace tavelin
