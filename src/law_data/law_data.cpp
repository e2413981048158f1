#include "law_data/law_data.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

#include "law_data/base64.h"
#include "law_data/canonical_json.h"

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

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using PublicKey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The library's description of the most recent failure on this thread; the
// queue is emptied so that nothing leaks into a later call.
std::string take_openssl_error(const char* fallback) {
  unsigned long code = ERR_peek_last_error();
  std::string text;
  if (code != 0) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    text = buf;
  } else {
    text = fallback;
  }
  ERR_clear_error();
  return text;
}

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
Result<PublicKey> law_data_public_key(std::string_view pem) {
  if (pem.find("BEGIN PUBLIC KEY") == std::string_view::npos) return fail(kNoKey);
  ERR_clear_error();
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return fail("法令データの公開鍵を読めません: " + take_openssl_error("out of memory"));
  PublicKey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return fail("法令データの公開鍵を読めません: " + take_openssl_error("no public key"));
  // Only a plain RSA key can verify PKCS #1 v1.5 signatures (an RSA-PSS key
  // is bound to PSS).
  if (!EVP_PKEY_is_a(key.get(), "RSA")) return fail("法令データの公開鍵を読めません: RSA の鍵ではありません");
  int bits = EVP_PKEY_get_size(key.get()) * 8;
  if (bits < kMinKeyBits) return fail("法令データの公開鍵が短すぎます（" + std::to_string(bits) + " ビット）");
  return key;
}

bool signature_matches(EVP_PKEY* key, const std::string& message, const std::string& signature) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  ERR_clear_error();
  return ok;
}

}  // namespace

LawKeyStatus law_key_status(std::string_view public_key_pem) {
  LawKeyStatus status;
  auto key = law_data_public_key(public_key_pem);
  if (!key) {
    status.message = key.error();
    return status;
  }
  unsigned char* der = nullptr;
  int len = i2d_PUBKEY(key->get(), &der);
  if (len <= 0) {
    status.message = "公開鍵の指紋を作れません: " + take_openssl_error("DER encoding failed");
    return status;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_len = 0;
  bool hashed = EVP_Digest(der, static_cast<size_t>(len), digest, &digest_len, EVP_sha256(), nullptr) == 1;
  OPENSSL_free(der);
  if (!hashed) {
    status.message = "公開鍵の指紋を作れません: " + take_openssl_error("SHA-256 failed");
    return status;
  }
  status.configured = true;
  status.fingerprint = hex_lower(digest, digest_len);
  return status;
}

Result<std::string> verify_law_data(std::string_view public_key_pem, std::string_view content) {
  auto key = law_data_public_key(public_key_pem);
  if (!key) return Error{key.error()};

  auto doc = JsonDocument::parse(content);
  if (!doc) return fail(kNotJson);
  const JsonNode& envelope = doc->node(doc->root());
  auto payload_index = doc->member_index(envelope, "payload");
  if (!payload_index) return fail(kNoPayload);
  const JsonNode* payload = &doc->node(*payload_index);
  const JsonNode* format = doc->member(*payload, "format");
  if (!format || format->kind != JsonKind::string || format->text != kLawDataFormat) return fail(kWrongFormat);
  const JsonNode* signature_text = doc->member(envelope, "signature");
  if (!signature_text || signature_text->kind != JsonKind::string) return fail(kNoSignature);
  auto signature = decode_base64_strict(signature_text->text);
  if (!signature) return fail(kBadSignatureForm);

  std::string canonical = doc->canonical(*payload_index);
  std::string message(kLawDataSignedPrefix);
  message += canonical;
  if (!signature_matches(key->get(), message, *signature)) return fail(kMismatch);
  return canonical;
}

}  // namespace calverond::law_data
