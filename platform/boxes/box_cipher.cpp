/*
 * Seals and opens byte strings with OpenSSL's AES-256-GCM. BoxCipher holds just the key; its seal
 * and open build a short-lived Batch, which keys one context per direction and does the work. A
 * Batch does not refer back to its cipher, but its contexts change with each value, so two threads
 * must not use one at the same time. A library failure while sealing throws BoxError, while one
 * during a value's decryption looks like a failed authentication.
 */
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
    // QByteArray shares its buffer on copy. With a buffer of its own, the destructor wipes this
    // key itself; on a shared one, data() would first copy the key and wipe only that copy.
    key_.detach();
}

BoxCipher& BoxCipher::operator=(const BoxCipher& other)
{
    // On self-assignment the wipe below would destroy the key before it is copied.
    if (this != &other) {
        OPENSSL_cleanse(key_.data(), static_cast<std::size_t>(key_.size()));
        key_ = other.key_;
        key_.detach();
    }
    return *this;
}

QByteArray BoxCipher::seal(QByteArrayView plain, QByteArrayView associatedData) const
{
    return Batch(*this).seal(plain, associatedData);
}

std::optional<QByteArray> BoxCipher::open(QByteArrayView sealed, QByteArrayView associatedData) const
{
    return Batch(*this).open(sealed, associatedData);
}

BoxCipher::Batch::Batch(const BoxCipher& cipher)
{
    // Both directions keyed now; each value then only sets its nonce.
    CipherContext encrypt = newContext();
    CipherContext decrypt = newContext();
    // The cipher has to be chosen before the nonce length can be set, and both come before the
    // key.
    const bool ok = EVP_EncryptInit_ex(encrypt.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(encrypt.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(encrypt.get(), nullptr, nullptr, bytes(cipher.key_), nullptr) == 1
        && EVP_DecryptInit_ex(decrypt.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(decrypt.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(decrypt.get(), nullptr, nullptr, bytes(cipher.key_), nullptr) == 1;
    if (!ok) {
        throw BoxError(QStringLiteral("Setting up the box cipher failed"));
    }
    // Released only once all steps have succeeded: a constructor that throws never runs ~Batch, so
    // until here the local pointers free the contexts.
    encrypt_ = encrypt.release();
    decrypt_ = decrypt.release();
}

BoxCipher::Batch::~Batch()
{
    // Freeing a context also wipes the key schedule it holds.
    EVP_CIPHER_CTX_free(encrypt_);
    EVP_CIPHER_CTX_free(decrypt_);
}

QByteArray BoxCipher::Batch::seal(QByteArrayView plain, QByteArrayView associatedData)
{
    QByteArray sealed(kNonceSize + plain.size() + kTagSize, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    if (RAND_bytes(out, kNonceSize) != 1) {
        throw BoxError(QStringLiteral("The secure random source failed"));
    }
    int length = 0;
    // Null cipher and key keep the ones set up earlier. Associated data goes in with no output
    // buffer. GCM adds no padding, so 5 plain bytes give 33: nonce at 0, ciphertext at 12, tag at
    // 17. The tag can be fetched only after the final call.
    const bool ok = EVP_EncryptInit_ex(encrypt_, nullptr, nullptr, nullptr, out) == 1
        && (associatedData.isEmpty()
            || EVP_EncryptUpdate(encrypt_, nullptr, &length, bytes(associatedData), static_cast<int>(associatedData.size())) == 1)
        && EVP_EncryptUpdate(encrypt_, out + kNonceSize, &length, bytes(plain), static_cast<int>(plain.size())) == 1
        && EVP_EncryptFinal_ex(encrypt_, out + kNonceSize + length, &length) == 1
        && EVP_CIPHER_CTX_ctrl(encrypt_, EVP_CTRL_GCM_GET_TAG, kTagSize, out + kNonceSize + plain.size()) == 1;
    if (!ok) {
        throw BoxError(QStringLiteral("Encrypting a box value failed"));
    }
    return sealed;
}

std::optional<QByteArray> BoxCipher::Batch::open(QByteArrayView sealed, QByteArrayView associatedData)
{
    QByteArray plain;
    if (!openInto(sealed, associatedData, plain)) return std::nullopt;
    return plain;
}

bool BoxCipher::Batch::openInto(QByteArrayView sealed, QByteArrayView associatedData, QByteArray& plain)
{
    // The shortest sealed value is 28 bytes, an empty plaintext; 27 are refused here, before the
    // length below could go negative.
    if (sealed.size() < kNonceSize + kTagSize) {
        plain.clear();
        return false;
    }
    const qsizetype cipherLength = sealed.size() - kNonceSize - kTagSize;
    const unsigned char* in = bytes(sealed);
    plain.resize(cipherLength);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    int length = 0;
    // The tag is only read by the library, the cast is what its API wants.
    auto* tag = const_cast<unsigned char*>(in + kNonceSize + cipherLength);
    // The update writes plaintext before anything is authenticated; only the final call compares
    // the tag, which must be set by then. Hence the wipe on failure.
    const bool ok = EVP_DecryptInit_ex(decrypt_, nullptr, nullptr, nullptr, in) == 1
        && (associatedData.isEmpty()
            || EVP_DecryptUpdate(decrypt_, nullptr, &length, bytes(associatedData), static_cast<int>(associatedData.size())) == 1)
        && EVP_DecryptUpdate(decrypt_, out, &length, in + kNonceSize, static_cast<int>(cipherLength)) == 1
        && EVP_CIPHER_CTX_ctrl(decrypt_, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1
        && EVP_DecryptFinal_ex(decrypt_, out + length, &length) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), static_cast<std::size_t>(plain.size()));
        plain.clear();
        return false;
    }
    return true;
}

} // namespace tavelin
