/*
 * Initialises OpenSSL explicitly, with registration of its exit-time cleanup turned off.
 */
#include "platform/boxes/crypto_library.h"

#include <openssl/crypto.h>

namespace tavelin {

void startCryptoLibrary()
{
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace tavelin
