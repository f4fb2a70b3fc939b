#include "platform/boxes/box_cipher.h"

#include "platform/boxes/box_errors.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace tavelin {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext()
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) {
        throw BoxError(QStringLiteral("Cannot create a cipher context"));
    }
    return context;
}

const unsigned char* bytes(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char*>(view.data());
}

} // namespace

BoxCipher::BoxCipher(const QByteArray& key) : key_(key)
{
    if (key_.size() != kKeySize) {
        throw BoxError(QStringLiteral("A box key has 32 bytes, not %1").arg(key_.size()));
    }
}

BoxCipher::~BoxCipher()
{
    OPENSSL_cleanse(key_.data(), static_cast<std::size_t>(key_.size()));
}

BoxCipher::BoxCipher(const BoxCipher& other) : key_(other.key_)
{
    key_.detach();
}

BoxCipher& BoxCipher::operator=(const BoxCipher& other)
{
    if (this != &other) {
        OPENSSL_cleanse(key_.data(), static_cast<std::size_t>(key_.size()));
        key_ = other.key_;
        key_.detach();
    }
    return *this;
}

QByteArray BoxCipher::seal(QByteArrayView plain, QByteArrayView associatedData) const
{
    QByteArray sealed(kNonceSize + plain.size() + kTagSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    if (RAND_bytes(out, kNonceSize) != 1) {
        throw BoxError(QStringLiteral("The secure random source failed"));
    }
    CipherContext context = newContext();
    int length = 0;
    bool ok = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key_), out) == 1
        && (associatedData.isEmpty()
            || EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(associatedData), static_cast<int>(associatedData.size())) == 1)
        && EVP_EncryptUpdate(context.get(), out + kNonceSize, &length, bytes(plain), static_cast<int>(plain.size())) == 1
        && EVP_EncryptFinal_ex(context.get(), out + kNonceSize + length, &length) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + kNonceSize + plain.size()) == 1;
    if (!ok) {
        throw BoxError(QStringLiteral("Encrypting a box value failed"));
    }
    return sealed;
}

std::optional<QByteArray> BoxCipher::open(QByteArrayView sealed, QByteArrayView associatedData) const
{
    if (sealed.size() < kNonceSize + kTagSize) {
        return std::nullopt;
    }
    const qsizetype cipherLength = sealed.size() - kNonceSize - kTagSize;
    const unsigned char* in = bytes(sealed);
    QByteArray plain(cipherLength, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherContext context = newContext();
    int length = 0;
    // The tag is only read by the library, the cast is what its API wants.
    auto* tag = const_cast<unsigned char*>(in + kNonceSize + cipherLength);
    const bool ok = EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key_), in) == 1
        && (associatedData.isEmpty()
            || EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(associatedData), static_cast<int>(associatedData.size())) == 1)
        && EVP_DecryptUpdate(context.get(), out, &length, in + kNonceSize, static_cast<int>(cipherLength)) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1
        && EVP_DecryptFinal_ex(context.get(), out + length, &length) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), static_cast<std::size_t>(plain.size()));
        return std::nullopt;
    }
    return plain;
}

} // namespace tavelin
