// law_key_status and verify_law_data through the dispatcher, as the page
// calls them, with a key pair made by the openssl tool when the test starts.
//
// This executable defines built_in_law_public_key() itself: the linker then
// takes no definition from the library archive, so the real command runs
// with the test's key instead of the one chosen at build time.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "law_data/law_data.h"
#include "lib/tests/fake_app.h"

namespace calverond::law_data {
namespace {
// The key that the command under test works with. Tests assign it to put another key under the
// running app, and LawDataCommand::TearDown restores it from pub.pem, so a swap ends with the test
// that made it.
std::string g_test_key_pem;
}
// The view points into g_test_key_pem and goes stale when that string is assigned or cleared, so
// the tests change the key only between calls.
std::string_view built_in_law_public_key() { return g_test_key_pem; }
}  // namespace calverond::law_data

namespace calverond {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using lib::testing::Captured;

// The app is a function-local static, built at the first call and then shared by the tests of this
// process. A key swapped between two calls has to take effect in the same app, without a restart.
Captured call(const std::string& command, const std::string& payload_json) {
  static lib::testing::FakeApp app(lib::testing::FakeAppOptions().runtime(1, 1));
  return lib::testing::send_sync(app, command, payload_json);
}

// Returns what the shell command wrote to standard output, and throws if it cannot be started or
// does not exit with 0. For a pipeline the status is that of its last command.
std::string run(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("popen failed");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("command failed: " + command);
  return out;
}

// The temporary stream is closed at the end of the statement, so the whole text is written before
// an openssl command reads the file.
void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class LawDataCommand : public ::testing::Test {
 protected:
  static fs::path dir_;
  static std::string pub2048_;

  static void SetUpTestSuite() {
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
    char tmpl[] = "/tmp/calverond-law-command-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out '" + (dir_ / "key.pem").string() + "'");
    run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out '" + (dir_ / "short.pem").string() + "'");
    law_data::g_test_key_pem = run("openssl pkey -pubout -in '" + (dir_ / "key.pem").string() + "'");
    pub2048_ = run("openssl pkey -pubout -in '" + (dir_ / "short.pem").string() + "'");
    // This copy serves twice: TearDown restores the key from it, and the fingerprint test hands it
    // to openssl.
    write_file(dir_ / "pub.pem", law_data::g_test_key_pem);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  void TearDown() override { law_data::g_test_key_pem = read_key(); }

  static std::string read_key() {
    std::ifstream in(dir_ / "pub.pem", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A law-data file whose signature the openssl tool made over the prefix and
  // `canonical`, written here by hand.
  static std::string signed_file(const std::string& payload_as_written, const std::string& canonical) {
    // `canonical` is not compared with the payload here. If the two disagree, the file is still
    // built and verification answers a mismatch.
    write_file(dir_ / "msg", "calverond-law-data/v1\n" + canonical);
    std::string sig = run("openssl dgst -sha256 -sign '" + (dir_ / "key.pem").string() + "' '" +
                          (dir_ / "msg").string() + "' | openssl base64 -A");
    // The signature has to stay the first member in exactly this spelling: the verify test cuts it
    // out by its offset from the start of the file.
    return "{\"signature\":\"" + sig + "\",\n \"payload\": " + payload_as_written + "}";
  }
};

fs::path LawDataCommand::dir_;
std::string LawDataCommand::pub2048_;

TEST_F(LawDataCommand, KeyStatusAnswersConfiguredAndTheDerFingerprint) {
  Captured c = call("law_key_status", "{}");
  ASSERT_EQ(c.status, 200) << c.body;
  std::string fingerprint =
      run("openssl pkey -pubin -in '" + (dir_ / "pub.pem").string() + "' -outform DER | sha256sum").substr(0, 64);
  // Exactly these keys, in this order, and no message.
  EXPECT_EQ(c.body, "{\"configured\":true,\"fingerprint\":\"" + fingerprint + "\"}");
}

TEST_F(LawDataCommand, KeyStatusReportsAnUnusableKeyWithoutRejecting) {
  law_data::g_test_key_pem = pub2048_;
  // The payload is a list, yet the answer is 200: decode_args scans the payload only once an
  // argument has to be read from it.
  Captured c = call("law_key_status", "[]");
  ASSERT_EQ(c.status, 200);
  EXPECT_EQ(json::parse(c.body),
            json::parse(
                R"({"configured":false,"fingerprint":"","message":"法令データの公開鍵が短すぎます（2048 ビット）"})"));
  // Parsing loses the order of the members, so the order is checked on the raw text. Position 1 is
  // right behind the opening brace.
  EXPECT_EQ(c.body.find("\"configured\""), 1u);  // keys in ascending order
  EXPECT_LT(c.body.find("\"fingerprint\""), c.body.find("\"message\""));

  // An empty PEM text stands for no key at all. law_key_status reports such a state with status
  // 200, while verify_law_data rejects with 400.
  law_data::g_test_key_pem.clear();
  c = call("verify_law_data", R"({"content":"{}"})");
  EXPECT_EQ(c.status, 400);
  EXPECT_EQ(json::parse(c.body).get<std::string>(),
            "このアプリには法令データの公開鍵がまだ入っていません。更新ファイルは読み込めません"
            "（判定はアプリに入っている基準額で続けます）。");
}

TEST_F(LawDataCommand, VerifyAnswersTheCanonicalPayloadOrTheRefusal) {
  const std::string payload =
      R"({ "serial": 12, "format": "calverond-law-data", "schema": 1,
           "amounts": { "ledger_total": 50000000, "ratio": 1e-1, "large": 18446744073709551616 } })";
  // Names are sorted at both levels and white space is gone. 1e-1 becomes 0.1, and
  // 18446744073709551616, one more than 64 bits can hold, becomes the floating-point
  // 1.8446744073709552e19.
  const std::string canonical =
      R"({"amounts":{"large":1.8446744073709552e19,"ledger_total":50000000,"ratio":0.1},"format":"calverond-law-data","schema":1,"serial":12})";
  const std::string file = signed_file(payload, canonical);

  Captured ok = call("verify_law_data", json{{"content", file}}.dump());
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(json::parse(ok.body).get<std::string>(), canonical);

  // Edits the first occurrence in a copy of the signed file. If `from` is absent, the expectation
  // names it and replace then throws std::out_of_range.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string f = file;
    auto at = f.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return f.replace(at, from.size(), to);
  };
  // The signature text as it stands in the file, and altered forms of it.
  const std::string sig_key = "{\"signature\":\"";
  const std::string sig = file.substr(sig_key.size(), file.find('"', sig_key.size()) - sig_key.size());
  // A 3072-bit key signs with 384 bytes, which is 128 groups of three and so 512 Base64 digits
  // without padding.
  ASSERT_EQ(sig.size() % 4, 0u);
  std::string url_safe = sig;
  for (char& ch : url_safe) ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
  // The URL-safe case needs a digit that differs between the alphabets. Among 512 digits, one is
  // missing only about once in ten million signatures.
  ASSERT_NE(url_safe, sig) << "signature without + or /";
  std::string unpadded = sig;
  while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
  // With 512 digits nothing was stripped above, so one digit is dropped here and 511 remain.
  if (unpadded == sig) unpadded.pop_back();  // no padding needed: a length that is no multiple of four
  const struct {
    const char* what;
    std::string content;
    const char* message;
  } refusals[] = {
      {"changed value", with("\"serial\": 12", "\"serial\": 13"),
       "署名が一致しません。当社が配ったファイルでないか、中身が書き換えられています。"},
      {"1 written as 1.0", with("\"schema\": 1", "\"schema\": 1.0"),
       "署名が一致しません。当社が配ったファイルでないか、中身が書き換えられています。"},
      {"member added to the payload", with("\"serial\": 12", "\"serial\": 12, \"extra\": 0"),
       "署名が一致しません。当社が配ったファイルでないか、中身が書き換えられています。"},
      {"byte-order mark", "\xEF\xBB\xBF" + file, "法令データのファイルではありません（JSON として読めません）"},
      {"signature a number", R"({"signature":1,"payload":)" + payload + "}", "署名がありません"},
      {"signature unpadded", with(sig, unpadded), "署名の形式が正しくありません"},
      {"signature URL-safe", with(sig, url_safe), "署名の形式が正しくありません"},
      {"signature broken by a line feed", with(sig, sig.substr(0, 76) + "\\n" + sig.substr(76)),
       "署名の形式が正しくありません"},
  };
  for (const auto& r : refusals) {
    Captured c = call("verify_law_data", json{{"content", r.content}}.dump());
    EXPECT_EQ(c.status, 400) << r.what;
    EXPECT_EQ(json::parse(c.body).get<std::string>(), r.message) << r.what;
  }

  // A key shorter than 3072 bits refuses even a well-signed file.
  law_data::g_test_key_pem = pub2048_;
  // The same file was accepted above, so the refusal comes from the key alone.
  Captured short_key = call("verify_law_data", json{{"content", file}}.dump());
  EXPECT_EQ(short_key.status, 400);
  EXPECT_EQ(json::parse(short_key.body).get<std::string>(), "法令データの公開鍵が短すぎます（2048 ビット）");

  // The dispatcher's own refusal: content must be text.
  Captured bad = call("verify_law_data", R"({"content":5})");
  // The short key is still in place, but the arguments are decoded before the command runs, so the
  // answer speaks of `content` and not of the key.
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(json::parse(bad.body).get<std::string>().find("invalid args `content` for command `verify_law_data`"),
            std::string::npos);
}

}  // namespace
}  // namespace calverond
