#pragma once

#include <QString>

namespace tavelin {

// A fresh PKCE code verifier: 32 random bytes as unpadded base64url (43 characters).
QString generateCodeVerifier();
// The S256 challenge of a verifier: unpadded base64url of its SHA-256 digest.
QString codeChallengeS256(const QString& verifier);

} // namespace tavelin
