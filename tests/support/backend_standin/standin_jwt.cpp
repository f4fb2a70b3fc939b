/*
 * Issues and checks compact JSON web tokens: header, payload and signature in base64url, joined by
 * dots. Signing and checking run the same keyed hash over the encoded text, with a secret drawn
 * when the object is made, so a token holds only for the object that signed it or a copy of it.
 */
#include "tests/support/backend_standin/standin_jwt.h"

#include <QList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace tavelin::testing {
namespace {

// Web tokens use the URL alphabet without padding; both directions share these options so that
// they agree.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

StandinJwt::StandinJwt() : secret_(32, Qt::Uninitialized)
{
    // Throws rather than leave an object whose secret is uninitialized memory.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(secret_.data()), static_cast<int>(secret_.size())) != 1) {
        throw std::runtime_error("no random bytes for the token secret");
    }
}

QByteArray StandinJwt::mac(const QByteArray& data) const
{
    // Large enough for any OpenSSL digest; length then says how much was written, 32 bytes for
    // SHA-256.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret_.constData(), static_cast<int>(secret_.size()), reinterpret_cast<const unsigned char*>(data.constData()),
        static_cast<std::size_t>(data.size()), out, &length);
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
}

QString StandinJwt::sign(const json::object& claims) const
{
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(kBase64Url);
    const QByteArray payload = serializeJson(claims).toBase64(kBase64Url);
    const QByteArray signingInput = header + '.' + payload;
    return QString::fromLatin1(signingInput + '.' + mac(signingInput).toBase64(kBase64Url));
}

std::optional<json::object> StandinJwt::verify(const QString& token) const
{
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3) return std::nullopt;
    const QByteArray expected = mac(parts[0] + '.' + parts[1]);
    // The signature is checked before the payload is decoded or parsed, so claims are not read
    // from a token that fails it.
    const auto signature = QByteArray::fromBase64Encoding(parts[2], kBase64Url);
    // The sizes must be compared first, because CRYPTO_memcmp reads the expected number of bytes
    // from both buffers.
    if (!signature || signature.decoded.size() != expected.size()
        || CRYPTO_memcmp(signature.decoded.constData(), expected.constData(), static_cast<std::size_t>(expected.size())) != 0) {
        return std::nullopt;
    }
    const auto payload = QByteArray::fromBase64Encoding(parts[1], kBase64Url);
    if (!payload) return std::nullopt;
    boost::system::error_code error;
    // With the error code passed in, malformed JSON ends in an empty result and not in an
    // exception.
    json::value claims = json::parse(json::string_view(payload.decoded.constData(), static_cast<std::size_t>(payload.decoded.size())), error);
    if (error || !claims.is_object()) return std::nullopt;
    return std::move(claims.get_object());
}

} // namespace tavelin::testing
