/*
 * Makes the PKCE pair for a sign-in: a random verifier and the SHA-256 challenge derived from it.
 */
#include "platform/backend/pkce.h"

#include "app/core/errors.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <openssl/rand.h>

namespace tavelin {

QString generateCodeVerifier()
{
    QByteArray bytes(32, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1) {
        throw AppError(QStringLiteral("No secure random bytes for the sign-in code verifier"));
    }
    // 32 bytes give 44 Base64 characters, the last a "=" that is dropped.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString codeChallengeS256(const QString& verifier)
{
    // Hashes the verifier's text, not the bytes it was encoded from.
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace tavelin
