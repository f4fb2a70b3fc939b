/*
 * Turns Qt's process-wide network information into a list that holds exactly one link kind. The
 * constructor loads a backend and connects to two of its signals; either one makes currentLinks()
 * read the state afresh, and the result goes out as linksChanged. Doubt is reported as a usable
 * link, a definite disconnect as none.
 */
#include "app/kit/connectivity/link_source.h"

#include "app/core/app_logger.h"

#include <QNetworkInformation>

#include <algorithm>

namespace tavelin {

// An empty list gives false, just like a list that holds only none.
bool hasLink(const QList<LinkKind>& links)
{
    return std::any_of(links.begin(), links.end(), [](LinkKind kind) { return kind != LinkKind::none; });
}

NetworkInformationLinkSource::NetworkInformationLinkSource(QObject* parent) : LinkSource(parent)
{
    available_ = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!available_ || !info) {
        AppLogger().logError(QStringLiteral("No network information backend; links are not watched"), QStringLiteral("NetworkInformationLinkSource"));
        // Keeps currentLinks() away from the instance from here on, so that it answers other for
        // good.
        available_ = false;
        return;
    }
    const auto notify = [this] { Q_EMIT linksChanged(currentLinks()); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, notify);
    // Moving from WiFi to cellular can leave the reachability as it was, so the medium needs its
    // own connection.
    connect(info, &QNetworkInformation::transportMediumChanged, this, notify);
}

QList<LinkKind> NetworkInformationLinkSource::currentLinks()
{
    QNetworkInformation* info = available_ ? QNetworkInformation::instance() : nullptr;
    if (!info || info->reachability() == QNetworkInformation::Reachability::Unknown) return {LinkKind::other};
    // Reachability limited to the local network still counts as a link.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) return {LinkKind::none};
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet: return {LinkKind::ethernet};
    case QNetworkInformation::TransportMedium::Cellular: return {LinkKind::mobile};
    case QNetworkInformation::TransportMedium::WiFi: return {LinkKind::wifi};
    case QNetworkInformation::TransportMedium::Bluetooth: return {LinkKind::bluetooth};
    case QNetworkInformation::TransportMedium::Unknown: break;
    }
    return {LinkKind::other};
}

} // namespace tavelin
