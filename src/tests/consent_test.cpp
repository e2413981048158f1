/*
 * Checks how consent to the terms is recorded and read back, working in a temporary folder that
 * each fixture test gets for itself. The tests hand terms text to get_eula_status, take or compute
 * its SHA-256, pass that digest to record_eula_consent, and read the status again to see whether
 * consent is still needed and why. The digest ties a record to the text shown, so both calls
 * depend on the same line-end normalisation. Local time is part of the record, which makes the
 * process time zone shared state that the fixture sets before and after each test. Checks that
 * need links, pipes, permission bits or Python skip with a reason where the system cannot offer
 * them.
 */
#include "consent.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include "os_test_support.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace calverond;
namespace fs = std::filesystem;
using std::chrono::system_clock;

// The same text twice, once with CRLF and once with LF. Tests pass in the CRLF form and expect the
// LF form and its digest back, so a missing normalisation step shows up in nearly every status
// check.
const std::string kTerms = "# 利用規約\r\n\r\n## 第1条\r\n\r\n1. 同意してください。\r\n";
const std::string kTermsLf = "# 利用規約\n\n## 第1条\n\n1. 同意してください。\n";

// 2025-04-01 00:30:15.750 UTC.
system_clock::time_point moment() {
  using namespace std::chrono;
  // The 750 ms make rounding visible: the expected texts end in second 15, not 16. Half past
  // midnight UTC also puts the American zones on the day before, so date and hour both have to be
  // converted.
  return sys_days{year{2025} / April / 1} + hours{0} + minutes{30} + seconds{15} + milliseconds{750};
}

std::string slurp(const fs::path& p) {
  // Binary mode keeps CR and LF as they are on disk, which the byte-for-byte comparisons need on
  // Windows.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// call sees the whole file. Earlier content is cut off; a missing parent folder is not created.
void put(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Returns what the command printed to standard output, or an empty text if it could not be
// started. The exit status is dropped, so a failed command shows up as a mismatch in the caller's
// comparison.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

// SetUp names the application folder but does not create it. Recording has to create it, and a
// test that places files there first must make it itself.
class ConsentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected "+09:00" times rest on this zone. The answer is ignored because a system that
    // cannot change its zone is expected to run in Tokyo already.
    calverond::test_support::set_time_zone("Asia/Tokyo");
    root_ = calverond::test_support::make_temp_dir("consent_test");
    app_ = root_ / "share" / "com.obrivan.calverond";
  }
  void TearDown() override {
    // OffsetFollowsTheLocalTimeZone leaves another zone set, and the environment outlives the
    // fixture, so it is put back here.
    calverond::test_support::set_time_zone("Asia/Tokyo");
    std::error_code ec;
    // Deleting entries needs write permission on their folder, which one test takes away. The
    // error_code forms keep a folder that was never created from throwing during clean-up.
    fs::permissions(app_, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  // The tested calls take a Result because finding the folder may itself have failed; tests pass
  // fail(...) in place of this to play that case.
  Result<fs::path> app() const { return app_; }
  fs::path file() const { return app_ / "eula_consent.json"; }
  std::string digest() const { return sha256_hex(kTermsLf); }

  fs::path root_, app_;
};

TEST(TermsText, LineEndsAreNormalisedBeforeHashing) {
  struct Case {
    std::string raw, normalised;
  };
  // A CR directly before an LF forms one line end with it, and any other CR counts alone. So
  // "\r\r\n" is a lone CR plus a pair and gives two LFs, and "\n\r" gives two as well.
  const Case cases[] = {
      {"a\nb\n", "a\nb\n"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\r", "a\nb\n"},
      {"a\r\r\nb", "a\n\nb"},
      {"a\n\rb", "a\n\nb"},
      {"no end", "no end"},
      {"\r\n\r\n", "\n\n"},
      {"", ""},
      {"  spaced  \r\n", "  spaced  \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_terms_text(c.raw), c.normalised) << c.raw;
  // LF, CRLF and CR versions of one text give one digest.
  EXPECT_EQ(sha256_hex(normalize_terms_text(kTerms)), sha256_hex(kTermsLf));
  // A failed folder is enough here: the status still carries the text and digest, so these checks
  // touch no disk.
  EXPECT_EQ(get_eula_status(fail("x"), kTerms).terms_sha256,
            get_eula_status(fail("x"), "# 利用規約\r\r## 第1条\r\r1. 同意してください。\r").terms_sha256);
  // The published SHA-256 example for "abc" pins the function to an outside value; the comparisons
  // above would also pass with a wrong but consistent hash.
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 0x00 and 0x0f show that each byte keeps two digits, leading zero included.
  const uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(hex_lower(bytes), "000fa0ff");
  EXPECT_EQ(hex_lower({}), "");
}

// The embedded constant is the file's bytes: Python's digest of the
// normalised file equals the one the program hands out.
TEST(TermsText, EmbeddedTextIsTheTermsFile) {
  const EulaStatus status = get_eula_status(fail("x"), embedded_terms_text());

  // The consent screen renders a small Markdown subset: one title, headed
  // articles, lists and paragraphs, no bold or code marks.
  const std::string& text = status.terms_text;
  // rfind with position 0 can match only at the start, so this is a "begins with" test.
  EXPECT_EQ(text.rfind("# ", 0), 0u);
  // The space after the single # matters: "\n## " does not match, so article headings are not
  // taken for a second title.
  EXPECT_EQ(text.find("\n# "), std::string::npos);
  EXPECT_NE(text.find("\n## "), std::string::npos);
  EXPECT_NE(text.find("Calverond"), std::string::npos);
  EXPECT_EQ(text.find("**"), std::string::npos);
  EXPECT_EQ(text.find('`'), std::string::npos);
  EXPECT_EQ(text.back(), '\n');

  // Placed after the format checks so that those still run where Python cannot be used.
  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
  // Three steps up from src/tests/consent_test.cpp lead to the project folder, so the source tree
  // must still be where it was compiled.
  const fs::path source =
      fs::path(__FILE__).parent_path().parent_path().parent_path() / "web" / "screens" / "app" / "consent" / "terms.md";
  ASSERT_TRUE(fs::exists(source)) << source;
  // CRLF is replaced before the remaining CRs; the other order would turn each pair into two LFs
  // and change the digest. The empty end= keeps a newline out of the comparison.
  const std::string py =
      run("python3 -c \"import sys,hashlib; t=open(sys.argv[1],'rb').read()"
          ".replace(b'\\r\\n',b'\\n').replace(b'\\r',b'\\n'); "
          "print(hashlib.sha256(t).hexdigest(), end='')\" " +
          source.string());
  EXPECT_EQ(status.terms_sha256, py);
}

TEST_F(ConsentTest, RecordFilesReadAsTheirReasons) {
  // Held in its own variable because the local text named digest below hides the fixture's method
  // of that name.
  const std::string d = sha256_hex(kTermsLf);
  std::string upper = d;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  auto rec = [](const std::string& members) { return "{\n" + members + "\n}"; };
  const std::string at = R"("agreed_at": "2025-04-01T09:30:15+09:00")";
  const std::string product = R"("product": "Calverond")";
  const std::string version = R"("app_version": "1.15.8")";
  const std::string method = R"("method": "in_app_clickwrap")";
  const std::string digest = R"("terms_sha256": ")" + d + "\"";
  const std::string all = at + "," + product + "," + version + "," + digest + "," + method;
  struct Case {
    const char* label;
    std::string content;
    const char* reason;
  };
  // A record counts only as one JSON object with the five known members, each once and each a
  // text. Unknown members may appear, even twice. "terms_changed" is kept for records that are
  // complete but hold another digest, and the comparison is case-sensitive. The truncated case
  // ends inside the product value: 2 characters of opening, 40 of agreed_at and a comma leave 17
  // of the 60.
  const Case cases[] = {
      {"valid", rec(all), "ok"},
      {"white space around", "\r\n  " + rec(all) + "\n\n", "ok"},
      {"other order", rec(method + "," + digest + "," + version + "," + product + "," + at), "ok"},
      {"extra member", rec(all + R"(,"note":"社内確認済み")"), "ok"},
      {"repeated extra member", rec(all + R"(,"note":1,"note":2)"), "ok"},
      {"upper-case digest", rec(at + "," + product + "," + version + R"(,"terms_sha256": ")" + upper + "\"," + method),
       "terms_changed"},
      {"older terms",
       rec(at + "," + product + "," + version + R"(,"terms_sha256": ")" + sha256_hex("old") + "\"," + method),
       "terms_changed"},
      {"missing method", rec(at + "," + product + "," + version + "," + digest), "no_record"},
      {"duplicate member", rec(all + "," + at), "no_record"},
      {"duplicate digest", rec(all + R"(,"terms_sha256": "x")"), "no_record"},
      {"non-text member", rec(at + "," + product + R"(,"app_version": 1158,)" + digest + "," + method), "no_record"},
      {"null member", rec(at + "," + product + "," + version + "," + digest + R"(,"method": null)"), "no_record"},
      {"wrong product", rec(at + R"(,"product": "calverond",)" + version + "," + digest + "," + method), "no_record"},
      {"garbage", "\x89PNG\r\n\x1a\n", "no_record"},
      {"empty", "", "no_record"},
      {"byte-order mark", "\xEF\xBB\xBF" + rec(all), "no_record"},
      {"array", "[" + rec(all) + "]", "no_record"},
      {"trailing text", rec(all) + " x", "no_record"},
      {"two objects", rec(all) + rec(all), "no_record"},
      // The JSON parser stops at a NUL byte; the rest must still count.
      {"NUL and garbage", rec(all) + std::string(1, '\0') + "garbage", "no_record"},
      {"trailing NUL", rec(all) + std::string(1, '\0'), "no_record"},
      {"truncated", rec(all).substr(0, 60), "no_record"},
  };
  fs::create_directories(app_);
  for (const Case& c : cases) {
    put(file(), c.content);
    const EulaStatus s = get_eula_status(app(), kTerms);
    EXPECT_EQ(s.reason, c.reason) << c.label;
    EXPECT_EQ(s.needed, std::string(c.reason) != "ok") << c.label;
    // The time is given out only with "ok". Under "terms_changed" it stays empty although the
    // record holds a readable one.
    if (std::string(c.reason) == "ok")
      EXPECT_EQ(s.agreed_at, std::optional<std::string>("2025-04-01T09:30:15+09:00")) << c.label;
    else
      EXPECT_FALSE(s.agreed_at) << c.label;
    // Text and digest come from the terms passed in, so the state of the record must not affect
    // them.
    EXPECT_EQ(s.terms_text, kTermsLf) << c.label;
    EXPECT_EQ(s.terms_sha256, d) << c.label;
  }
}

TEST_F(ConsentTest, NoRecordWithoutAReadableFile) {
  EXPECT_EQ(get_eula_status(app(), kTerms).reason, "no_record");  // folder missing
  // An unknown folder is no error when reading, it just means consent is needed. Recording under
  // the same condition does fail, as FolderProblemsGiveTheirTexts shows.
  EXPECT_EQ(get_eula_status(fail("ホームフォルダが分かりません"), kTerms).reason, "no_record");
  fs::create_directories(file());  // a folder where the file should be
  EXPECT_EQ(get_eula_status(app(), kTerms).reason, "no_record");
}

// Only a regular file of the folder is read: a pipe without a writer would
// block the event loop forever, a link could lead anywhere.
TEST_F(ConsentTest, PipesAndLinksReadAsNoRecord) {
  // A genuine, matching record is moved behind the link, so following the link would give "ok" and
  // fail the test.
  ASSERT_TRUE(record_eula_consent(app(), kTerms, digest(), moment(), "1.15.8"));
  fs::rename(file(), root_ / "real_record.json");
  if (auto why = calverond::test_support::make_link(root_ / "real_record.json", file())) GTEST_SKIP() << *why;
  EXPECT_EQ(get_eula_status(app(), kTerms).reason, "no_record");
  fs::remove(file());
  if (auto why = calverond::test_support::make_fifo(file())) GTEST_SKIP() << *why;
  EXPECT_EQ(get_eula_status(app(), kTerms).reason, "no_record");
}

TEST_F(ConsentTest, RecordedConsentReadsBackAndIsWrittenInFieldOrder) {
  const EulaStatus before = get_eula_status(app(), kTerms);
  ASSERT_TRUE(before.needed);
  // Passes back the digest the status handed out, which shows that the two calls agree on it
  // without help from the test.
  auto agreed = record_eula_consent(app(), kTerms, before.terms_sha256, moment(), "1.15.8");
  ASSERT_TRUE(agreed) << agreed.error();
  EXPECT_EQ(*agreed, "2025-04-01T09:30:15+09:00");

  const EulaStatus after = get_eula_status(app(), kTerms);
  EXPECT_FALSE(after.needed);
  EXPECT_EQ(after.reason, "ok");
  EXPECT_EQ(after.agreed_at, std::optional<std::string>(*agreed));

  // Compared as exact bytes: two-space indent, fixed member order and no newline after the closing
  // brace.
  const std::string expected =
      "{\n"
      "  \"agreed_at\": \"2025-04-01T09:30:15+09:00\",\n"
      "  \"product\": \"Calverond\",\n"
      "  \"app_version\": \"1.15.8\",\n"
      "  \"terms_sha256\": \"" +
      digest() +
      "\",\n"
      "  \"method\": \"in_app_clickwrap\"\n"
      "}";
  EXPECT_EQ(slurp(file()), expected);
  EXPECT_FALSE(fs::exists(app_ / "eula_consent.json.tmp"));

  // New terms: the same record now asks again.
  EXPECT_EQ(get_eula_status(app(), kTerms + "2. 追加\n").reason, "terms_changed");

  // Python reads the same five members in the same order.
  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
  // object_pairs_hook=list hands over the members as pairs in file order, before a dictionary
  // could merge repeated names.
  const std::string py =
      run("python3 -c \"import json,sys; print(' '.join(k for k, v in "
          "json.load(open(sys.argv[1]), object_pairs_hook=list)), end='')\" " +
          file().string());
  EXPECT_EQ(py, "agreed_at product app_version terms_sha256 method");
}

TEST_F(ConsentTest, OffsetFollowsTheLocalTimeZone) {
  struct Case {
    const char* tz;
    const char* agreed_at;
  };
  // Tokyo first: where the zone is the system's setting and cannot be
  // changed here, the suite runs in Tokyo and only that case can be checked.
  const Case cases[] = {
      {"Asia/Tokyo", "2025-04-01T09:30:15+09:00"},       {"UTC", "2025-04-01T00:30:15+00:00"},
      {"Asia/Kolkata", "2025-04-01T06:00:15+05:30"},     {"America/St_Johns", "2025-03-31T22:00:15-02:30"},
      {"America/New_York", "2025-03-31T20:30:15-04:00"},
  };
  for (const Case& c : cases) {
    // The first row is recognised by its address, which works because c is a reference into the
    // array; a copy would never match.
    if (auto why = calverond::test_support::set_time_zone(c.tz); why && &c != &cases[0]) GTEST_SKIP() << *why;
    // For St. John's, 00:30:15 less 2:30 is 22:00:15 on 31 March, so the date moves back too.
    EXPECT_EQ(rfc3339_local(moment()), c.agreed_at) << c.tz;
    // From the second round on, this replaces the record of the round before.
    auto agreed = record_eula_consent(app(), kTerms, digest(), moment(), "1.15.8");
    ASSERT_TRUE(agreed) << agreed.error();
    EXPECT_EQ(*agreed, c.agreed_at) << c.tz;
    EXPECT_EQ(get_eula_status(app(), kTerms).agreed_at, std::optional<std::string>(c.agreed_at)) << c.tz;
  }
}

TEST_F(ConsentTest, OutdatedDigestIsRefusedAndNothingWritten) {
  std::string upper = digest();
  for (char& c : upper) c = static_cast<char>(toupper(c));
  // The digest must match exactly: empty, upper-case, outdated, with a space added, and one
  // character short are each refused.
  for (const std::string& given : {std::string(), upper, sha256_hex("old terms"), digest() + " ", digest().substr(1)}) {
    auto r = record_eula_consent(app(), kTerms, given, moment(), "1.15.8");
    ASSERT_FALSE(r) << given;
    EXPECT_EQ(r.error(), "表示した利用規約が最新ではありません。画面を開き直してもう一度お読みください。");
  }
  // The missing folder shows that the digest is checked before anything is created.
  EXPECT_FALSE(fs::exists(app_));
}

TEST_F(ConsentTest, FolderProblemsGiveTheirTexts) {
  auto unknown = record_eula_consent(fail("ホームフォルダが分かりません"), kTerms, digest(), moment(), "1.15.8");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "保存先を特定できません: ホームフォルダが分かりません");

  fs::create_directories(app_.parent_path());
  put(app_, "a file where the folder should be");
  auto blocked = record_eula_consent(app(), kTerms, digest(), moment(), "1.15.8");
  ASSERT_FALSE(blocked);
  // Just the opening words are fixed, since the system's own error text follows them.
  EXPECT_EQ(blocked.error().rfind("保存先のフォルダを作れません: ", 0), 0u) << blocked.error();
  EXPECT_NE(blocked.error().find("(os error "), std::string::npos) << blocked.error();
}

TEST_F(ConsentTest, ReadOnlyFolderKeepsTheOldRecord) {
  if (auto why = calverond::test_support::Unprivileged::unsupported()) GTEST_SKIP() << *why;
  // An older version and, below, a later time make a replaced record differ from the old one.
  ASSERT_TRUE(record_eula_consent(app(), kTerms, digest(), moment(), "1.15.7"));
  const std::string old = slurp(file());
  // The folders above are opened to other users, so a process without the owner's rights can still
  // reach app_ and is stopped there by the missing write permission.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(root_ / "share", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(app_,
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);

  Result<std::string> r = fail("");
  {
    // The inner block ends this object's life before the checks below run, which is why r is
    // declared outside it.
    calverond::test_support::Unprivileged as_user;
    r = record_eula_consent(app(), kTerms, digest(), moment() + std::chrono::hours(1), "1.15.8");
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "同意記録を書き込めません: Permission denied (os error 13)");
  EXPECT_EQ(slurp(file()), old);
  EXPECT_FALSE(fs::exists(app_ / "eula_consent.json.tmp"));
  EXPECT_EQ(get_eula_status(app(), kTerms).agreed_at, std::optional<std::string>("2025-04-01T09:30:15+09:00"));
}

TEST_F(ConsentTest, FailedRenameRemovesTheTemporaryFile) {
  // A file cannot be renamed onto a folder, least of all one with something in it. The temporary
  // file can still be written, so the failure comes from the last step and has its own text.
  fs::create_directories(file() / "blocker");
  auto r = record_eula_consent(app(), kTerms, digest(), moment(), "1.15.8");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("同意記録を保存できません: ", 0), 0u) << r.error();
  EXPECT_FALSE(fs::exists(app_ / "eula_consent.json.tmp"));
  EXPECT_TRUE(fs::is_directory(file() / "blocker"));
}

TEST_F(ConsentTest, LeftoverTemporaryFileIsReplaced) {
  fs::create_directories(app_);
  // A fixed temporary name means a leftover is met again on the next attempt; it must neither
  // block recording nor end up in the record.
  put(app_ / "eula_consent.json.tmp", "half a record from an earlier failure");
  ASSERT_TRUE(record_eula_consent(app(), kTerms, digest(), moment(), "1.15.8"));
  EXPECT_FALSE(fs::exists(app_ / "eula_consent.json.tmp"));
  EXPECT_EQ(get_eula_status(app(), kTerms).reason, "ok");
  // Nothing but the record is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(app_), fs::directory_iterator()), 1);
}

// A link planted under the temporary name never receives the record.
TEST_F(ConsentTest, APlantedTemporaryLinkIsNotWrittenThrough) {
  fs::create_directories(app_);
  put(root_ / "victim.txt", "untouched");
  if (auto why = calverond::test_support::make_link(root_ / "victim.txt", app_ / "eula_consent.json.tmp"))
    GTEST_SKIP() << *why;
  ASSERT_TRUE(record_eula_consent(app(), kTerms, digest(), moment(), "1.15.8"));
  // Together with the next check this shows that the link was replaced: its target is unchanged,
  // yet a valid record exists.
  EXPECT_EQ(slurp(root_ / "victim.txt"), "untouched");
  EXPECT_EQ(get_eula_status(app(), kTerms).reason, "ok");
}

}  // namespace
