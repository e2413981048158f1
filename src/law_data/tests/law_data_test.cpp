// Law-data verification against keys and signatures made by the openssl
// command-line tool at test time: the signed texts are written here by hand,
// so a passing verification also shows that our canonical form is that text.
#include "law_data/law_data.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace calverond::law_data {
namespace {

namespace fs = std::filesystem;

// These texts are compared whole, so a change of wording in the library has to be repeated here.
const char kNoKey[] =
    "このアプリには法令データの公開鍵がまだ入っていません。更新ファイルは読み込めません"
    "（判定はアプリに入っている基準額で続けます）。";
const char kNotJson[] = "法令データのファイルではありません（JSON として読めません）";
const char kNoPayload[] = "法令データのファイルではありません（payload がありません）";
const char kWrongFormat[] = "法令データのファイルではありません（format が違います）";
const char kNoSignature[] = "署名がありません";
const char kBadSignatureForm[] = "署名の形式が正しくありません";
const char kMismatch[] = "署名が一致しません。当社が配ったファイルでないか、中身が書き換えられています。";
// Only the beginning of a message: the reason follows the colon, either a fixed text or the one
// the cryptography library gives.
const char kUnreadableKey[] = "法令データの公開鍵を読めません: ";

// Collects standard output by byte count, so the text comes back unchanged, including its line
// feeds. Any exit other than a normal one with status 0 throws, which stops a test from going on
// with half-made keys or signatures.
std::string run(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("popen failed: " + command);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose gives a wait status, not an exit code. WIFEXITED comes first because a shell ended by a
  // signal has no exit code to read.
  int status = pclose(p);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("command failed: " + command);
  return out;
}

// The stream is closed when the function returns, so an openssl command started afterwards finds
// the complete file.
void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Quotes a path for the shell. This is enough for the names used here, none of which contains a
// single quote.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The payload as a maker would write it, and its canonical form written by
// hand from the rules (names sorted, no white space, numbers by kind).
const char kPayloadAsWritten[] = R"({
  "serial": 3,
  "format": "calverond-law-data",
  "schema": 1,
  "amounts": { "ledger": 50000000, "rate": 1.5e-7, "big": 18446744073709551616, "max": 18446744073709551615 },
  "note": "\u65e5\u672c/\u0001\u007f",
  "list": [ 1e3, -0, 100, { "b": null, "a": true } ]
})";
// The same value as kPayloadAsWritten in another spelling: members in another order, 1e3 as
// 1000.0, 1.5e-7 as 15e-8, the slash escaped, and the kanji and byte 0x7f written directly. Both
// have to lead to kCanonical.
const char kPayloadReordered[] =
    "{\"note\":\"日本\\/\\u0001\x7f\",\"list\":[1000.0,-0.0,100,{\"a\":true,\"b\":null}],"
    "\"amounts\":{\"max\":18446744073709551615,\"big\":1.8446744073709552e19,\"rate\":15e-8,\"ledger\":50000000},"
    "\"schema\":1,\"format\":\"calverond-law-data\",\"serial\":3}";
// Number kinds decide the form: 1e3 becomes 1000.0 and -0 becomes -0.0, while 100 stays an
// integer. 18446744073709551615 is the largest 64-bit integer and keeps its digits; one more turns
// into floating point. U+0001 stays escaped, but 0x7f and the slash do not.
const char kCanonical[] =
    "{\"amounts\":{\"big\":1.8446744073709552e19,\"ledger\":50000000,\"max\":18446744073709551615,\"rate\":1.5e-7},"
    "\"format\":\"calverond-law-data\",\"list\":[1000.0,-0.0,100,{\"a\":true,\"b\":null}],"
    "\"note\":\"日本/\\u0001\x7f\",\"schema\":1,\"serial\":3}";

// Makes the keys once for the suite, because generating RSA keys is slow. The tests pass a key to
// each call and do not change the shared ones, so they do not depend on their order.
class LawData : public ::testing::Test {
 protected:
  static fs::path dir_;
  static std::string pub3072_, pub3080_, pub2048_, pub_ec_, pub_pkcs1_;

  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/calverond-law-data-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // 3072 bits are accepted and 2048 are too few; 3080 bits give a signature whose Base64 needs
    // padding. The redirection drops the progress output of the key generation.
    for (int bits : {3072, 3080, 2048}) {
      auto priv = dir_ / ("rsa" + std::to_string(bits) + ".pem");
      run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) + " -out " + quoted(priv) +
          " 2>/dev/null");
    }
    // An elliptic-curve key comes in a well-formed PUBLIC KEY block, so it gets past the PEM
    // reading and fails on the kind of key.
    run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + quoted(dir_ / "ec.pem"));
    pub3072_ = run("openssl pkey -in " + quoted(dir_ / "rsa3072.pem") + " -pubout");
    pub3080_ = run("openssl pkey -in " + quoted(dir_ / "rsa3080.pem") + " -pubout");
    pub2048_ = run("openssl pkey -in " + quoted(dir_ / "rsa2048.pem") + " -pubout");
    pub_ec_ = run("openssl pkey -in " + quoted(dir_ / "ec.pem") + " -pubout");
    // The same 3072-bit key as pub3072_, but in a block headed RSA PUBLIC KEY, which has to count
    // as no key.
    pub_pkcs1_ = run("openssl rsa -in " + quoted(dir_ / "rsa3072.pem") + " -RSAPublicKey_out 2>/dev/null");
    write_file(dir_ / "pub3072.pem", pub3072_);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // Base64 of the openssl signature over the prefix and `canonical`.
  static std::string sign(const std::string& canonical, const char* key = "rsa3072.pem") {
    // message.bin and sig.bin are overwritten by each call. That is harmless because the signature
    // is returned as text before the next call begins.
    write_file(dir_ / "message.bin", "calverond-law-data/v1\n" + canonical);
    // Signing and encoding are two commands, not a pipeline, so run() sees the exit status of
    // both.
    run("openssl dgst -sha256 -sign " + quoted(dir_ / key) + " -out " + quoted(dir_ / "sig.bin") + " " +
        quoted(dir_ / "message.bin"));
    return run("openssl base64 -A -in " + quoted(dir_ / "sig.bin"));
  }

  // `signature_json` goes in as it stands, so the caller supplies the quotes. This lets a case put
  // a number or null in its place.
  static std::string file(const std::string& payload, const std::string& signature_json) {
    return "{\"payload\":" + payload + ",\"signature\":" + signature_json + "}";
  }
};

fs::path LawData::dir_;
std::string LawData::pub3072_, LawData::pub3080_, LawData::pub2048_, LawData::pub_ec_, LawData::pub_pkcs1_;

TEST_F(LawData, SignedFileVerifiesWhateverTheLayoutAndAnswersTheSignedText) {
  // The signature covers the handwritten kCanonical and none of the file texts below. The files
  // verify only if the library derives exactly that text from them.
  std::string sig = "\"" + sign(kCanonical) + "\"";
  for (const std::string& content : {
           file(kPayloadAsWritten, sig),
           file(kPayloadReordered, sig),
           // Members of the envelope beside payload and signature are not signed.
           "\n  {\"comment\": \"改訂\", \"signature\": " + sig + ", \"payload\": " + kPayloadAsWritten +
               ", \"v\": 2}\r\n",
       }) {
    auto out = verify_law_data(pub3072_, content);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(*out, kCanonical);
  }
}

TEST_F(LawData, EachRefusalAnswersItsText) {
  const std::string b64 = sign(kCanonical);
  const std::string sig = "\"" + b64 + "\"";
  const std::string payload = kPayloadAsWritten;
  // Changes the first occurrence in a copy of the payload. The expectation catches a pattern that
  // no longer matches kPayloadAsWritten.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string p = payload;
    auto at = p.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return p.replace(at, from.size(), to);
  };
  std::string url_safe = b64;
  for (char& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;
  ASSERT_NE(url_safe, b64) << "signature without + or /";
  std::string flipped = b64;
  // The digit is replaced by another valid one, so the form stays correct and the refusal has to
  // be the mismatch. Choosing between 'A' and 'B' guarantees a real change.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';

  // The rows also fix the order of the checks: JSON, payload, format, presence of the signature,
  // its form, then the match. A file with two faults gets the text of the earlier check. An empty
  // signature is well-formed Base64 and so ends as a mismatch. Of two members named serial the
  // later counts; otherwise the file with 3 and then 2 would verify.
  struct Case {
    const char* what;
    std::string content;
    const char* message;
  } cases[] = {
      {"changed value", file(replaced("\"serial\": 3", "\"serial\": 4"), sig), kMismatch},
      {"1 written as 1.0", file(replaced("\"schema\": 1", "\"schema\": 1.0"), sig), kMismatch},
      {"member added to payload", file(replaced("\"serial\": 3", "\"serial\": 3, \"extra\": null"), sig), kMismatch},
      {"duplicate name overrides a value", file(replaced("\"serial\": 3", "\"serial\": 3, \"serial\": 2"), sig),
       kMismatch},
      {"escape changed", file(replaced("\\u0001", "\\u0002"), sig), kMismatch},
      {"signature broken", file(payload, "\"" + flipped + "\""), kMismatch},
      {"signature empty", file(payload, "\"\""), kMismatch},
      {"signature by another key", file(payload, "\"" + sign(kCanonical, "rsa3080.pem") + "\""), kMismatch},
      {"signature is a number", file(payload, "12345"), kNoSignature},
      {"signature is null", file(payload, "null"), kNoSignature},
      {"signature missing", "{\"payload\":" + payload + "}", kNoSignature},
      {"signature URL-safe", file(payload, "\"" + url_safe + "\""), kBadSignatureForm},
      {"signature with a line feed", file(payload, "\"" + b64.substr(0, 64) + "\\n" + b64.substr(64) + "\""),
       kBadSignatureForm},
      {"signature with a trailing blank", file(payload, "\"" + b64 + " \""), kBadSignatureForm},
      {"byte-order mark", "\xEF\xBB\xBF" + file(payload, sig), kNotJson},
      {"text after the value", file(payload, sig) + " x", kNotJson},
      {"not JSON", "format=calverond-law-data", kNotJson},
      {"payload missing and format wrong", "{\"format\":\"other\",\"signature\":" + sig + "}", kNoPayload},
      {"array instead of object", "[" + file(payload, sig) + "]", kNoPayload},
      {"format wrong", file(replaced("\"calverond-law-data\"", "\"calverond-law\""), sig), kWrongFormat},
      {"format a number", file(replaced("\"calverond-law-data\"", "1"), sig), kWrongFormat},
      {"payload not an object", file("\"calverond-law-data\"", sig), kWrongFormat},
      {"format checked before signature", file("{}", "1"), kWrongFormat},
  };
  for (const auto& c : cases) {
    auto out = verify_law_data(pub3072_, c.content);
    ASSERT_FALSE(out.ok()) << c.what;
    EXPECT_EQ(out.error(), c.message) << c.what;
  }
}

TEST_F(LawData, PaddingIsRequiredWhereTheSignatureLengthNeedsIt) {
  // A 3080-bit key gives 385-byte signatures, whose Base64 ends in "==".
  const std::string b64 = sign(kCanonical, "rsa3080.pem");
  // 385 bytes are 128 groups of three and one byte over, so the last group has two digits and two
  // padding signs, 516 characters in all.
  ASSERT_EQ(b64.substr(b64.size() - 2), "==");
  auto good = verify_law_data(pub3080_, file(kPayloadAsWritten, "\"" + b64 + "\""));
  ASSERT_TRUE(good.ok()) << good.error();
  // Cutting one or two signs leaves 515 or 514 characters. The signature bytes could still be
  // worked out from either, but the form is refused.
  for (size_t cut : {1, 2}) {
    auto out = verify_law_data(pub3080_, file(kPayloadAsWritten, "\"" + b64.substr(0, b64.size() - cut) + "\""));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), kBadSignatureForm) << cut;
  }
}

TEST_F(LawData, KeyStatusFingerprintIsTheSha256OfTheDerKey) {
  LawKeyStatus st = law_key_status(pub3072_);
  EXPECT_TRUE(st.configured);
  EXPECT_FALSE(st.message.has_value());
  // sha256sum prints 64 hexadecimal digits and then a file name; only the digits are kept.
  std::string expected =
      run("openssl pkey -pubin -in " + quoted(dir_ / "pub3072.pem") + " -outform DER | sha256sum").substr(0, 64);
  EXPECT_EQ(st.fingerprint, expected);
}

TEST_F(LawData, UnusableKeysAreReportedAndRefuseEveryFile) {
  // This file verifies with pub3072_, so each refusal below is due to the key.
  const std::string content = file(kPayloadAsWritten, "\"" + sign(kCanonical) + "\"");
  struct Case {
    const char* what;
    std::string pem;
    std::string message;
    // Set where the cryptography library's own wording ends the message: then only the start is
    // compared, and that something follows it.
    bool prefix_only;
  } cases[] = {
      {"no key built in", "", kNoKey, false},
      {"a PKCS #1 block is no PUBLIC KEY block", pub_pkcs1_, kNoKey, false},
      {"damaged PEM", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", kUnreadableKey, true},
      {"not an RSA key", pub_ec_, std::string(kUnreadableKey) + "RSA の鍵ではありません", false},
      {"2048 bits", pub2048_, "法令データの公開鍵が短すぎます（2048 ビット）", false},
  };
  for (const auto& c : cases) {
    LawKeyStatus st = law_key_status(c.pem);
    EXPECT_FALSE(st.configured) << c.what;
    EXPECT_EQ(st.fingerprint, "") << c.what;
    ASSERT_TRUE(st.message.has_value()) << c.what;
    // Both functions have to give the same text for the same key, so the status shown beforehand
    // agrees with the later refusal.
    auto out = verify_law_data(c.pem, content);
    ASSERT_FALSE(out.ok()) << c.what;
    EXPECT_EQ(out.error(), *st.message) << c.what;
    if (c.prefix_only) {
      // rfind with position 0 can match only at the start, so this asks whether the message begins
      // with the text.
      EXPECT_EQ(st.message->rfind(c.message, 0), 0u) << *st.message;
      EXPECT_GT(st.message->size(), c.message.size()) << "the library's reason is missing";
    } else {
      EXPECT_EQ(*st.message, c.message) << c.what;
    }
  }
  // The key is checked first: even a file that is not JSON gets the key text.
  EXPECT_EQ(verify_law_data("", "not json").error(), kNoKey);
}

// Checks the key that was linked into this executable. A build without a key passes, but a key
// that is present has to be usable, so a damaged or short one fails here.
TEST(LawDataBuiltIn, BuiltInKeyIsEitherAbsentOrUsable) {
  std::string_view pem = built_in_law_public_key();
  LawKeyStatus st = law_key_status(pem);
  if (pem.empty()) {
    EXPECT_EQ(st.message.value_or(""), kNoKey);
  } else {
    EXPECT_TRUE(st.configured) << st.message.value_or("");
  }
}

}  // namespace
}  // namespace calverond::law_data
