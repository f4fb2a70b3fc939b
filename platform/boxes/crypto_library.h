#pragma once

namespace tavelin {

// Starts OpenSSL for the whole run; called first thing, before any other
// use of it in the process (the first start decides). By default OpenSSL
// frees its state at exit, and a pool thread that ends right then (Qt joins
// its pool's threads just before the process ends, and a thread's own last
// cleanup comes after the join) runs OpenSSL's per-thread cleanup on that
// freed state and crashes. The state is left to the end of the process.
void startCryptoLibrary();

} // namespace tavelin
