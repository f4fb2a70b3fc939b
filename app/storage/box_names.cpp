#include "app/storage/box_names.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace tavelin {

QString sanitizeBoxKey(const QString& key)
{
    // Anchored at the very end: "$" alone would also accept a trailing newline.
    static const QRegularExpression safe(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,120}")));
    if (safe.match(key).hasMatch()) {
        return key;
    }
    return QStringLiteral("h-") + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString boxNameFor(const QString& prefix, const QString& ownerKey)
{
    return prefix + u'_' + sanitizeBoxKey(ownerKey);
}

} // namespace tavelin
