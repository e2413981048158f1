// Verification of signed law-data files.
//
// A law-data file is a JSON object {"payload": {...}, "signature": "..."}.
// The signature is RSASSA-PKCS1-v1_5 with SHA-256 over kLawDataSignedPrefix
// followed by the canonical JSON of the payload, made with the maker's
// private key. The program holds only the public key, as PEM text built in
// at compile time; the functions here take that text as an argument so that
// the key can be swapped in tests. No state is kept between calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace calverond::law_data {

inline constexpr std::string_view kLawDataSignedPrefix = "calverond-law-data/v1\n";
inline constexpr std::string_view kLawDataFormat = "calverond-law-data";
// Shorter keys are refused: the modulus in whole bytes times 8 must reach this.
inline constexpr int kMinKeyBits = 3072;

struct LawKeyStatus {
  bool configured = false;
  // Lowercase hex SHA-256 of the key's SubjectPublicKeyInfo DER; empty when
  // not configured.
  std::string fingerprint;
  // Why the key is not usable; set only when `configured` is false.
  std::optional<std::string> message;
};

// Loads the key and checks its size. Never fails: problems are in `message`.
// `public_key_pem` empty (or without a PUBLIC KEY block) means the program
// was built without a key.
LawKeyStatus law_key_status(std::string_view public_key_pem);

// Checks a whole law-data file text and answers the canonical JSON of its
// payload (exactly the text that was signed after the prefix), or the one
// text that says why the file is refused.
Result<std::string> verify_law_data(std::string_view public_key_pem, std::string_view content);

// The key text built into this program (empty when the build has none).
std::string_view built_in_law_public_key();

}  // namespace calverond::law_data
