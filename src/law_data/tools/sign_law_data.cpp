// The maker's side of law-data files.
//
//   calverond-sign-law-data sign PRIVATE_KEY.pem PAYLOAD.json > amounts.cvlaw
//       Writes a law-data file: the payload in canonical form and its
//       signature (RSASSA-PKCS1-v1_5, SHA-256) over the signed prefix and
//       that canonical text.
//   calverond-sign-law-data canonical [FILE]
//       Writes the canonical form of a JSON value (FILE or standard input):
//       exactly the text that a signature covers after the prefix.
//
// The private key is read from a file given on the command line and never
// leaves this process; an encrypted key asks for its passphrase.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "law_data/base64.h"
#include "law_data/canonical_json.h"
#include "law_data/law_data.h"

namespace {

using namespace calverond::law_data;

int usage() {
  std::cerr << "使い方:\n"
               "  calverond-sign-law-data sign 秘密鍵.pem ペイロード.json > ファイル.cvlaw\n"
               "  calverond-sign-law-data canonical [ファイル.json]\n";
  return 2;
}

int fail_with(const std::string& message) {
  std::cerr << "calverond-sign-law-data: " << message << "\n";
  return 1;
}

bool read_all(const char* path, std::string& out) {
  if (path == nullptr) {
    out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string openssl_error() {
  char buf[256] = "unknown error";
  if (unsigned long code = ERR_peek_last_error()) ERR_error_string_n(code, buf, sizeof buf);
  ERR_clear_error();
  return buf;
}

int canonical_command(const char* path) {
  std::string text;
  if (!read_all(path, text)) return fail_with("入力を読めません");
  auto canonical = canonical_json(text);
  if (!canonical) return fail_with("JSON として読めません（" + canonical.error() + "）");
  std::cout << *canonical;
  return std::cout.flush() ? 0 : 1;
}

int sign_command(const char* key_path, const char* payload_path) {
  std::string payload_text;
  if (!read_all(payload_path, payload_text)) return fail_with(std::string("ペイロードを読めません: ") + payload_path);
  auto doc = JsonDocument::parse(payload_text);
  if (!doc) return fail_with("ペイロードが JSON として読めません（" + doc.error() + "）");
  const JsonNode& payload = doc->node(doc->root());
  const JsonNode* format = doc->member(payload, "format");
  if (!format || format->kind != JsonKind::string || format->text != kLawDataFormat)
    return fail_with("ペイロードの format が \"calverond-law-data\" ではありません");

  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(key_path, "rb"), &BIO_free);
  if (!bio) return fail_with(std::string("秘密鍵を開けません: ") + key_path);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                          &EVP_PKEY_free);
  if (!key) return fail_with("秘密鍵を読めません: " + openssl_error());
  if (!EVP_PKEY_is_a(key.get(), "RSA")) return fail_with("RSA の秘密鍵ではありません");
  if (EVP_PKEY_get_size(key.get()) * 8 < kMinKeyBits)
    return fail_with("鍵が短すぎます（" + std::to_string(EVP_PKEY_get_size(key.get()) * 8) + " ビット）");

  std::string canonical = doc->canonical(doc->root());
  std::string message(kLawDataSignedPrefix);
  message += canonical;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  size_t sig_len = 0;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &sig_len, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1)
    return fail_with("署名できません: " + openssl_error());
  std::string signature(sig_len, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &sig_len,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
    return fail_with("署名できません: " + openssl_error());
  signature.resize(sig_len);

  std::cout << "{\"payload\":" << canonical << ",\"signature\":\"" << encode_base64(signature) << "\"}\n";
  return std::cout.flush() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "canonical" && argc <= 3)
    return canonical_command(argc == 3 ? argv[2] : nullptr);
  if (argc == 4 && std::string(argv[1]) == "sign") return sign_command(argv[2], argv[3]);
  return usage();
}
