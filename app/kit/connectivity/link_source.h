#pragma once

#include <QList>
#include <QObject>

namespace tavelin {

// The kinds of network link the machine may report.
enum class LinkKind { wifi, ethernet, mobile, vpn, bluetooth, satellite, other, none };

// The machine's current network links and their changes.
class LinkSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The links right now; may raise when the platform cannot tell.
    virtual QList<LinkKind> currentLinks() = 0;

Q_SIGNALS:
    void linksChanged(const QList<LinkKind>& links);
};

// True when some link other than none is reported.
bool hasLink(const QList<LinkKind>& links);

// The links as Qt's network information reports them. Without a backend it
// cannot tell, so it reports an unknown link and leaves the decision to the
// reachability probe.
class NetworkInformationLinkSource final : public LinkSource {
    Q_OBJECT
public:
    explicit NetworkInformationLinkSource(QObject* parent = nullptr);

    QList<LinkKind> currentLinks() override;

private:
    bool available_ = false;
};

} // namespace tavelin
