#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavelin {

// The width artwork is decoded at: about twice the shown width, 32 to 2048
// pixels; none for a width that is not finite or not above 0.
std::optional<int> artworkDecodeWidth(double logicalWidth);

// The first source of an artwork view, or an empty text for the fallback icon.
QString firstArtworkSource(const QString& imageUrl, const QString& secondUrl);
// The source after `failed` could not be loaded, or an empty text for the fallback.
QString artworkSourceAfterFailure(const QString& imageUrl, const QString& secondUrl, const QString& failed);

// The same rules for ArtworkImage.qml.
class ArtworkRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // 0 when there is no decode width.
    Q_INVOKABLE int decodeWidth(double logicalWidth) const { return artworkDecodeWidth(logicalWidth).value_or(0); }
    Q_INVOKABLE QString firstSource(const QString& imageUrl, const QString& secondUrl) const { return firstArtworkSource(imageUrl, secondUrl); }
    // The image source of a picture address: through the artwork cache when
    // the engine has its image provider, else the address itself.
    Q_INVOKABLE QString cachedSource(const QString& url) const;
    Q_INVOKABLE QString sourceAfterFailure(const QString& imageUrl, const QString& secondUrl, const QString& failed) const
    {
        return artworkSourceAfterFailure(imageUrl, secondUrl, failed);
    }
};

} // namespace tavelin
