// The cryptography the host needs: SHA-256, random bytes from the system's
// cryptographic source, and RSASSA-PKCS1-v1_5 with SHA-256 verification
// against an RSA public key read from PEM SubjectPublicKeyInfo text.
//
// Nothing here holds a secret; the keys are public and only verify.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace calverond::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> data);
Sha256Digest sha256(std::string_view text);

// Fills `out` from the system's cryptographic random source. False when the
// source fails, which callers treat as fatal: no weaker source stands in.
[[nodiscard]] bool random_bytes(std::span<std::uint8_t> out);

// Why a PEM text gave no usable key.
enum class KeyFault {
  unreadable,  // no PUBLIC KEY block, bad Base64 or DER inside it
  not_rsa,     // a well-formed key of another algorithm (EC, RSA-PSS, …)
};

struct KeyFailure {
  KeyFault fault = KeyFault::unreadable;
  // The library's own description, for the unreadable case.
  std::string detail;
};

class RsaPublicKey {
 public:
  // Reads the first "PUBLIC KEY" block of `pem`.
  static std::variant<RsaPublicKey, KeyFailure> from_pem(std::string_view pem);

  // The modulus size in whole bytes times 8.
  int bits() const;
  // The SubjectPublicKeyInfo in DER.
  const std::vector<std::uint8_t>& der() const;
  // Whether `signature` is a PKCS #1 v1.5 signature with SHA-256 over
  // `message` made with the matching private key. Any malformed signature
  // (wrong length, empty) is simply no match.
  bool verifies(std::string_view message, std::string_view signature) const;

  struct Impl;

 private:
  explicit RsaPublicKey(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

}  // namespace calverond::platform
