#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

struct evp_cipher_ctx_st;

namespace tavelin {

// AES-256-GCM over one box value. Every sealed value carries its own random
// nonce in front and the authentication tag behind; the associated data (the
// box name) is bound in, so a value moved into another box does not open.
class BoxCipher {
public:
    static constexpr int kKeySize = 32;
    static constexpr int kNonceSize = 12;
    static constexpr int kTagSize = 16;

    // Throws BoxError when the key is not 32 bytes.
    explicit BoxCipher(const QByteArray& key);
    ~BoxCipher();
    BoxCipher(const BoxCipher& other);
    BoxCipher& operator=(const BoxCipher& other);

    // nonce | ciphertext | tag. Throws BoxError when the cipher library fails.
    QByteArray seal(QByteArrayView plain, QByteArrayView associatedData) const;
    // None when the value fails authentication (another key, another box,
    // changed bytes) or is too short to be a sealed value.
    std::optional<QByteArray> open(QByteArrayView sealed, QByteArrayView associatedData) const;

    // The same for many values in a row, on one thread: the key is set up
    // once, not for every value, which is most of the cost of a short value.
    class Batch {
    public:
        // Throws BoxError when the cipher library fails.
        explicit Batch(const BoxCipher& cipher);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        QByteArray seal(QByteArrayView plain, QByteArrayView associatedData);
        std::optional<QByteArray> open(QByteArrayView sealed, QByteArrayView associatedData);
        // The same into `plain`, whose memory is reused from one value to the
        // next; false (and `plain` wiped) when the value does not open.
        bool openInto(QByteArrayView sealed, QByteArrayView associatedData, QByteArray& plain);

    private:
        evp_cipher_ctx_st* encrypt_ = nullptr;
        evp_cipher_ctx_st* decrypt_ = nullptr;
    };

private:
    QByteArray key_;
};

} // namespace tavelin
