// One table of signature cases over fixed keys and one fixed signature
// (signature_fixtures.inc), so that every build's cryptography answers the
// same texts: the system library differs per platform, the refusals do not.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "law_data/law_data.h"
#include "platform/crypto.h"

namespace calverond::law_data {
namespace {

#include "law_data/tests/signature_fixtures.inc"

const char kMismatch[] = "署名が一致しません。当社が配ったファイルでないか、中身が書き換えられています。";
const char kBadSignatureForm[] = "署名の形式が正しくありません";
const char kUnreadableKey[] = "法令データの公開鍵を読めません: ";

std::string file(const std::string& payload, const std::string& signature) {
  return "{\"payload\":" + payload + ",\"signature\":\"" + signature + "\"}";
}

// The signature with one Base64 digit changed in the middle: still
// well-formed, but a different value.
std::string altered_signature() {
  std::string s = kSignature;
  char& c = s[s.size() / 2];
  c = c == 'A' ? 'B' : 'A';
  return s;
}

// The key's Base64 with one character that is no Base64 digit.
std::string key_with_bad_base64() {
  std::string pem = kPub_signer;
  const size_t body = pem.find('\n') + 5;
  pem[body] = '*';
  return pem;
}

TEST(LawSignatureTable, EachCaseAnswersItsText) {
  const std::string altered_payload = R"({"format":"calverond-law-data","serial":2})";
  struct Case {
    const char* what;
    std::string key;
    std::string content;
    std::string expected;  // the canonical payload on success, else the refusal
    bool ok;
    bool prefix_only = false;  // the library's own reason follows the text
  } cases[] = {
      {"good", kPub_signer, file(kSignedPayload, kSignature), kSignedPayload, true},
      {"altered payload", kPub_signer, file(altered_payload, kSignature), kMismatch, false},
      {"altered signature", kPub_signer, file(kSignedPayload, altered_signature()), kMismatch, false},
      {"truncated signature", kPub_signer, file(kSignedPayload, std::string(kSignature).substr(0, 8)), kMismatch,
       false},
      {"wrong key", kPub_other, file(kSignedPayload, kSignature), kMismatch, false},
      {"bad Base64 in the signature", kPub_signer, file(kSignedPayload, std::string(kSignature) + "*"),
       kBadSignatureForm, false},
      {"bad Base64 in the key", key_with_bad_base64(), file(kSignedPayload, kSignature), kUnreadableKey, false, true},
      {"short key", kPub_short, file(kSignedPayload, kSignature), "法令データの公開鍵が短すぎます（2048 ビット）",
       false},
      {"not an RSA key", kPub_ec, file(kSignedPayload, kSignature),
       std::string(kUnreadableKey) + "RSA の鍵ではありません", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto out = verify_law_data(c.key, c.content);
    if (c.ok) {
      ASSERT_TRUE(out.ok()) << out.error();
      EXPECT_EQ(*out, c.expected);
    } else if (c.prefix_only) {
      ASSERT_FALSE(out.ok());
      EXPECT_EQ(out.error().rfind(c.expected, 0), 0u) << out.error();
      EXPECT_GT(out.error().size(), c.expected.size()) << "the library's reason is missing";
    } else {
      ASSERT_FALSE(out.ok());
      EXPECT_EQ(out.error(), c.expected);
    }
  }
}

TEST(LawSignatureTable, FingerprintIsTheSha256OfTheDerKey) {
  LawKeyStatus st = law_key_status(kPub_signer);
  ASSERT_TRUE(st.configured) << st.message.value_or("");
  EXPECT_EQ(st.fingerprint, kSignerFingerprint);
}

TEST(PlatformCrypto, Sha256KnownAnswers) {
  auto hex = [](const platform::Sha256Digest& d) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (auto b : d) s += {kHex[b >> 4], kHex[b & 15]};
    return s;
  };
  EXPECT_EQ(hex(platform::sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(platform::sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(platform::sha256(std::string(1000000, 'a'))),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(PlatformCrypto, RandomBytesFillTheBufferWithFreshValues) {
  std::set<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t buf[32] = {};
    ASSERT_TRUE(platform::random_bytes(buf));
    seen.emplace(reinterpret_cast<const char*>(buf), sizeof buf);
  }
  // Four 256-bit draws never repeat from a working source.
  EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
}  // namespace calverond::law_data
