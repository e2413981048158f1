/*
 * Decides whether a law-data file carries a valid signature, and describes the public key used for
 * that. Both public functions load the key through the same helper, so they refuse an unusable key
 * with the same message. The file check stops at the first failure, going from the key over the
 * JSON form, payload, format and signature text to the signature itself. What it hands back is the
 * canonical payload that was verified, not the text as it stood in the file.
 */
#include "law_data/law_data.h"

#include <variant>

#include "law_data/base64.h"
#include "law_data/canonical_json.h"
#include "platform/crypto.h"

namespace calverond::law_data {

namespace {

const char kNoKey[] =
    "このアプリには法令データの公開鍵がまだ入っていません。更新ファイルは読み込めません"
    "（判定はアプリに入っている基準額で続けます）。";
const char kNotJson[] = "法令データのファイルではありません（JSON として読めません）";
const char kNoPayload[] = "法令データのファイルではありません（payload がありません）";
const char kWrongFormat[] = "法令データのファイルではありません（format が違います）";
const char kNoSignature[] = "署名がありません";
const char kBadSignatureForm[] = "署名の形式が正しくありません";
const char kMismatch[] = "署名が一致しません。当社が配ったファイルでないか、中身が書き換えられています。";

std::string hex_lower(const unsigned char* p, size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 0xF];
  }
  return out;
}

// Loads the PEM SubjectPublicKeyInfo and checks that it is an RSA key of at
// least kMinKeyBits; the first failure is the answer.
Result<platform::RsaPublicKey> law_data_public_key(std::string_view pem) {
  // Tested before the PEM reader runs, so that an empty key text is reported as a missing key and
  // not as an unreadable one.
  if (pem.find("BEGIN PUBLIC KEY") == std::string_view::npos) return fail(kNoKey);
  auto read = platform::RsaPublicKey::from_pem(pem);
  if (auto* failure = std::get_if<platform::KeyFailure>(&read)) {
    if (failure->fault == platform::KeyFault::not_rsa)
      return fail("法令データの公開鍵を読めません: RSA の鍵ではありません");
    return fail("法令データの公開鍵を読めません: " + failure->detail);
  }
  auto& key = std::get<platform::RsaPublicKey>(read);
  if (key.bits() < kMinKeyBits)
    return fail("法令データの公開鍵が短すぎます（" + std::to_string(key.bits()) + " ビット）");
  return key;
}

}  // namespace

LawKeyStatus law_key_status(std::string_view public_key_pem) {
  LawKeyStatus status;
  auto key = law_data_public_key(public_key_pem);
  if (!key) {
    status.message = key.error();
    return status;
  }
  // The digest covers the key's DER bytes, not the PEM text around them.
  const platform::Sha256Digest digest = platform::sha256(key->der());
  status.configured = true;
  status.fingerprint = hex_lower(digest.data(), digest.size());
  return status;
}

Result<std::string> verify_law_data(std::string_view public_key_pem, std::string_view content) {
  auto key = law_data_public_key(public_key_pem);
  if (!key) return Error{key.error()};

  auto doc = JsonDocument::parse(content);
  // The parser's English description is dropped in favour of the message meant for the user.
  if (!doc) return fail(kNotJson);
  const JsonNode& envelope = doc->node(doc->root());
  auto payload_index = doc->member_index(envelope, "payload");
  if (!payload_index) return fail(kNoPayload);
  // A payload that is no object has no "format" member and is refused as the wrong format.
  const JsonNode* payload = &doc->node(*payload_index);
  const JsonNode* format = doc->member(*payload, "format");
  if (!format || format->kind != JsonKind::string || format->text != kLawDataFormat) return fail(kWrongFormat);
  const JsonNode* signature_text = doc->member(envelope, "signature");
  if (!signature_text || signature_text->kind != JsonKind::string) return fail(kNoSignature);
  auto signature = decode_base64_strict(signature_text->text);
  if (!signature) return fail(kBadSignatureForm);

  // Because the canonical text is what gets checked, white space and member order in the file do
  // not affect the signature.
  std::string canonical = doc->canonical(*payload_index);
  // The prefix is part of the signed message, so a signature over the payload alone does not
  // match.
  std::string message(kLawDataSignedPrefix);
  message += canonical;
  if (!key->verifies(message, *signature)) return fail(kMismatch);
  return canonical;
}

}  // namespace calverond::law_data
