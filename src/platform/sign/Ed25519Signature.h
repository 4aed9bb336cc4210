#pragma once
// Detached Ed25519 signatures: whether a file's bytes were signed by the holder of a key.
// The launcher's updater installs an archive only when it carries the signature of the key
// built into the program; TLS alone only says which server sent it, not who made it.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::sign {

// A signature is the 64 raw bytes Ed25519 makes over the whole message (RFC 8032).
inline constexpr std::size_t kSignatureBytes = 64;

class SignatureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when `publicKeyPem` holds one Ed25519 public key ("-----BEGIN PUBLIC KEY-----").
bool isEd25519PublicKey(std::string_view publicKeyPem);

// Returns when `signature` is the signature of every byte of the file at `path` by the key
// `publicKeyPem`; otherwise throws SignatureError saying why (a bad key, a signature of the
// wrong length, a file that can't be read, or a signature that does not match).
void verifyFile(std::string_view publicKeyPem, const std::string& path, std::string_view signature);

} // namespace platform::sign
