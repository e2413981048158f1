/*
 * Exercises listing hand-off folders and reading photos from them, against real folders built
 * under a temporary base. The fixture holds a shared-folder setting and a default folder, and its
 * list and read helpers pass both to the reader on each call, so a test changes the situation by
 * changing those members or the files. The cases follow a request inwards: name rules, choice of
 * shared folder, the hand-off root, then single manifests and photos. Problems of one manifest are
 * expected in its own entry, while a bad root or an exceeded total fails the whole listing. Size
 * and count limits are tested at the last allowed value and one past it.
 */
#include "handoff_reader.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include "common/path_text.h"
#include "os_test_support.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <string>

namespace calverond {
namespace {

namespace fs = std::filesystem;

// The expected messages in full. Most checks compare the whole text, so rewording one in the
// reader has to be matched here.
const char kRootOutside[] = "受け渡しフォルダが共有フォルダの外を指しています";
const char kBadName[] = "受け渡しの相対名が不正です";
const char kOutside[] = "受け渡しの外は読めません";
const char kNotPhoto[] = "写真ではありません";
const char kTooBig[] = "受け渡しのファイルが大きすぎます";
const char kTooMany[] = "受け渡しが多すぎます（上限1000件）";
const char kListingTooBig[] = "受け渡しの一覧が大きすぎます";
const char kNotUtf8[] = "manifest.json が UTF-8 ではありません";
const char kNotImage[] = "JPEG／PNG だけを読めます";
// Taken from the running system at start-up, because the wording of a missing-file error is the
// system's and differs between platforms.
const std::string kNotFound = calverond::test_support::missing_file_text();

// The stream closes on return, so the bytes are on disk before the reader is called. The parent
// folder must already exist.
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file of `size` zero bytes without writing them (zeros are valid UTF-8).
void sparse_file(const fs::path& p, std::uintmax_t size) {
  // resize_file needs an existing file. Emptying it first also drops the "{}" that handoff() may
  // have written, leaving nothing but zeros.
  write_file(p, "");
  fs::resize_file(p, size);
}

// Everything, including the folders that play "outside", lies under base_, so one remove_all
// cleans up. It deletes links themselves and does not go through them.
class HandoffReader : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = calverond::test_support::make_temp_dir("calverond-handoff");
    // A Japanese name: the folder's text is UTF-8 on every system.
    shared_ = base_ / path_from_utf8("共有");
    root_ = shared_ / "pellumo-to-calverond";
    fs::create_directories(root_);
    state_.path = utf8_of_path(shared_);
    state_.from_env = true;
  }
  void TearDown() override { fs::remove_all(base_); }

  // Makes a complete hand-off and returns its folder, so that callers can add photos or replace
  // the manifest. Calling it again for the same folder overwrites the manifest.
  fs::path handoff(const std::string& folder, const std::string& manifest = "{}") {
    const fs::path dir = root_ / path_from_utf8(folder);
    fs::create_directories(dir);
    write_file(dir / "manifest.json", manifest);
    return dir;
  }

  Result<std::vector<HandoffEntry>> list() { return pellumo_list_handoffs(state_, default_); }
  Result<std::vector<std::uint8_t>> read(const std::string& folder, const std::string& file) {
    return pellumo_read_file(state_, default_, folder, file);
  }

  fs::path base_, shared_, root_;
  SharedDirState state_;
  // Tests of the fallback reset state_ and assign a real folder here; this path just has to lead
  // nowhere.
  Result<fs::path> default_ = fs::path("/nonexistent-default-shared");
};

TEST(HandoffName, Rules) {
  // Three-byte characters show that the limit of 200 counts bytes, not characters: 65 of them plus
  // ".jpg" make 199 and pass, 66 make 202 and fail, though both are far below 200 characters.
  const std::string kanji = "\xE6\x97\xA5";  // 3 bytes
  std::string k65, k66, k67;
  for (int i = 0; i < 65; ++i) k65 += kanji;
  k66 = k65 + kanji;
  k67 = k66 + kanji;
  // Full stops and spaces are refused at the end but allowed at the start, and ".." is refused
  // anywhere. Control characters are judged after decoding, so U+0080 to U+009F fail while U+00A0,
  // which also starts with byte C2, passes. The name with a NUL is built with its length, as the
  // constructor would otherwise stop at the NUL.
  struct {
    std::string name;
    bool ok;
  } cases[] = {
      {"20240501_現場写真", true},
      {"a", true},
      {std::string(200, 'a'), true},
      {std::string(201, 'a'), false},
      {"", false},
      {k65 + ".jpg", true},   // 199 bytes
      {k66 + ".jpg", false},  // 202 bytes
      {k67 + ".jpg", false},  // 205 bytes
      {"a.b.jpg", true},
      {"..", false},
      {"a..b", false},
      {"a.", false},
      {"a ", false},
      {" a", true},
      {".hidden", true},  // a file may begin with a full stop; a folder may not
      {"a\tb", false},
      {std::string("a\0b", 3), false},
      {"a\x1f", false},
      {"a\x7f", false},
      {"a\xC2\x80", false},  // U+0080
      {"a\xC2\x9F", false},  // U+009F
      {"a\xC2\xA0x", true},  // U+00A0 is no control character
      {"a\\b", false},
      {"a/b", false},
      {"a:b", false},
      {"a*b", false},
      {"a?b", false},
      {"a\"b", false},
      {"a<b", false},
      {"a>b", false},
      {"a|b", false},
      {"\xFF", false},          // not UTF-8
      {"\xC0\xAF", false},      // overlong "/"
      {"\xED\xA0\x80", false},  // surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_handoff_name(c.name), c.ok) << c.name;
}

TEST_F(HandoffReader, NoSharedSettingAndNoRootIsAnEmptyList) {
  // An empty state means no setting, so the reader turns to default_, which at this point does not
  // exist.
  state_ = SharedDirState{};
  auto r = list();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r->empty());
  // The default folder exists but holds no hand-off root.
  default_ = base_ / "data" / "Obrivan" / "Shared";
  fs::create_directories(*default_);
  r = list();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r->empty());
  // A missing root is an empty list for the listing but a missing file for a read.
  EXPECT_EQ(read("a", "b.jpg").error(), kNotFound);
}

// The name rule comes before the folders are looked at: a bad name gets its
// own text also when there is no hand-off folder at all.
TEST_F(HandoffReader, BadNamesAreRefusedBeforeTheFoldersAreOpened) {
  state_ = SharedDirState{};
  default_ = base_ / "no-such-folder";
  // The files carry accepted extensions and either argument may be the bad one, so the answer can
  // come neither from the extension rule nor from checking just one name.
  for (const auto& [folder, file] : {std::pair<std::string, std::string>{"..", "b.jpg"},
                                     {"h", "x/../b.jpg"},
                                     {".hidden", "b.png"},
                                     {"h", "../b.jpeg"}}) {
    auto r = read(folder, file);
    ASSERT_FALSE(r.ok()) << folder << "/" << file;
    EXPECT_EQ(r.error(), kBadName) << folder << "/" << file;
  }
  // With good names the same setup gets as far as the folders and gives a different error.
  EXPECT_EQ(read("a", "b.jpg").error(), kNotFound);
}

TEST_F(HandoffReader, DefaultFolderIsUsedWithoutASetting) {
  state_ = SharedDirState{};
  default_ = shared_;
  // Written below root_, which lies in the folder that default_ now names.
  handoff("x", "{\"k\":1}");
  auto r = list();
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].manifest.value_or(""), "{\"k\":1}");
}

TEST_F(HandoffReader, SharedFolderErrorsAreEveryCommandsAnswer) {
  // Values in order: no path, the error, and that the setting came from the environment. The
  // usable default_ must not be taken instead of a refused setting.
  SharedDirState refused{std::nullopt, "OBRIVAN_SHARED_DIR が絶対パスではありません: x", true};
  EXPECT_EQ(pellumo_list_handoffs(refused, default_).error(), *refused.error);
  EXPECT_EQ(pellumo_read_file(refused, default_, "a", "b.png").error(), *refused.error);
  // Without a setting, the reason the default could not be found is passed on unchanged.
  Result<fs::path> no_default = fail("ホームフォルダが分かりません");
  EXPECT_EQ(pellumo_list_handoffs(SharedDirState{}, no_default).error(), "ホームフォルダが分かりません");
  EXPECT_EQ(pellumo_read_file(SharedDirState{}, no_default, "a", "b.png").error(), "ホームフォルダが分かりません");
}

TEST_F(HandoffReader, ListsFoldersWithAManifestNewestNameFirst) {
  // The order is by bytes, descending: 0xE7 comes before "h", "h" before "a", and "abc" before its
  // own beginning "ab". The dotted folder, the one without a manifest and the loose file are left
  // out without an error.
  handoff("handoff_20240101_a", "{\"n\":1}");
  handoff("handoff_20240315_a", "{\"n\":2}");
  handoff("ab", "{\"n\":3}");
  handoff("abc", "{\"n\":4}");
  handoff("\xE7\x8F\xBE\xE5\xA0\xB4", "{\"n\":5}");  // 現場: bytes above ASCII sort first
  handoff(".hidden");
  fs::create_directories(root_ / "no-manifest-yet");
  write_file(root_ / "loose-file.json", "{}");
  auto r = list();
  ASSERT_TRUE(r.ok()) << r.error();
  std::vector<std::string> folders;
  for (const auto& e : *r) {
    folders.push_back(e.folder);
    // Comparing the two flags with != demands exactly one of them: an entry has a manifest or an
    // error, never both or neither.
    EXPECT_TRUE(e.manifest.has_value() != e.error.has_value()) << e.folder;
  }
  EXPECT_EQ(folders, (std::vector<std::string>{"\xE7\x8F\xBE\xE5\xA0\xB4", "handoff_20240315_a", "handoff_20240101_a",
                                               "abc", "ab"}));
  EXPECT_EQ((*r)[1].manifest.value_or(""), "{\"n\":2}");
}

TEST_F(HandoffReader, ManifestProblemsMarkOnlyTheirEntry) {
  // Keyed by the name as listed. Cases the system cannot make are simply not added, so the test
  // adapts instead of skipping.
  std::map<std::string, std::string> expected{
      {"good", "(manifest)"}, {"latin1", kNotUtf8}, {"dir-manifest", kNotPhoto}};
  handoff("good", "{\"ok\":true}");
  // The single byte E9 is "é" in Latin-1; in UTF-8 it would open a three-byte sequence, and the
  // quote after it breaks that.
  handoff("latin1", "{\"name\":\"caf\xE9\"}");
  // A folder named manifest.json still gets its hand-off listed, but with an error.
  fs::create_directories(root_ / "dir-manifest" / "manifest.json");
  // Names only some systems can hold; each is listed as refused where it exists.
  const std::pair<const char*, const char*> raw_names[] = {
      {"bad:name", "bad:name"}, {"trailing.", "trailing."}, {"name\xFF", "name\xEF\xBF\xBD"}};
  // The second text is what the list shows: for the last name the byte FF, which is not UTF-8,
  // becomes U+FFFD, written EF BF BD.
  for (const auto& [raw, shown] : raw_names) {
    if (auto why = calverond::test_support::make_folder_named_by_bytes(root_, raw)) {
      std::cout << "[ NOT MADE ] " << shown << ": " << *why << "\n";
      continue;
    }
    write_file(root_ / raw / "manifest.json", "{}");
    expected[shown] = kBadName;
  }
  fs::create_directories(root_ / "fifo");
  if (auto why = calverond::test_support::make_fifo(root_ / "fifo" / "manifest.json")) {
    std::cout << "[ NOT MADE ] fifo: " << *why << "\n";
    fs::remove(root_ / "fifo");
  } else {
    expected["fifo"] = kNotPhoto;
  }
  auto r = list();
  ASSERT_TRUE(r.ok()) << r.error();
  std::map<std::string, std::string> errors;
  for (const auto& e : *r) errors[e.folder] = e.error.value_or("(manifest)");
  // Comparing whole maps also catches an entry that should not have been listed.
  EXPECT_EQ(errors, expected);
}

TEST_F(HandoffReader, ManifestSizeLimitIsExact) {
  sparse_file(handoff("at-limit") / "manifest.json", 2'000'000);
  sparse_file(handoff("over-limit") / "manifest.json", 2'000'001);
  auto r = list();
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 2u);
  // Newest name first puts "over-limit" at index 0 and "at-limit" at index 1, whatever order they
  // were made in.
  EXPECT_EQ((*r)[1].folder, "at-limit");
  EXPECT_EQ((*r)[1].manifest.value_or("").size(), 2'000'000u);
  EXPECT_EQ((*r)[0].folder, "over-limit");
  EXPECT_EQ((*r)[0].error.value_or(""), kTooBig);
}

TEST_F(HandoffReader, ListingTotalIsBounded) {
  // Each manifest is as large as a single one may be, so the total is reached without an entry
  // failing on its own size.
  for (int i = 0; i < 10; ++i) sparse_file(handoff("f" + std::to_string(i)) / "manifest.json", 2'000'000);
  auto exact = list();
  ASSERT_TRUE(exact.ok()) << exact.error();  // 20,000,000 bytes in total: still allowed
  EXPECT_EQ(exact->size(), 10u);
  // The "{}" from handoff() is overwritten by one byte, making 20,000,001 in total. The listing
  // then fails as a whole and returns no partial result.
  write_file(handoff("g") / "manifest.json", "1");
  EXPECT_EQ(list().error(), kListingTooBig);
}

TEST_F(HandoffReader, AtMostAThousandFoldersWithAManifest) {
  for (int i = 0; i < 1000; ++i) handoff("h" + std::to_string(i));
  // These bring the root to 1,020 folders and still 1,000 entries, so it is manifests that count
  // towards the limit.
  for (int i = 0; i < 20; ++i) fs::create_directories(root_ / ("empty" + std::to_string(i)));
  auto r = list();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->size(), 1000u);
  handoff("one-more");
  EXPECT_EQ(list().error(), kTooMany);
}

TEST_F(HandoffReader, RootLinkMustStayDirectlyInTheSharedFolder) {
  // The outside folder holds a complete hand-off, so a reader that followed the link would succeed
  // and the test would notice.
  fs::create_directories(base_ / "outside" / "h1");
  write_file(base_ / "outside" / "h1" / "manifest.json", "{}");
  write_file(base_ / "outside" / "h1" / "p.png", "png");
  // The real root has to go first, since a link cannot be made under a name in use.
  fs::remove_all(root_);
  if (auto why = calverond::test_support::make_link(base_ / "outside", root_, true)) GTEST_SKIP() << *why;
  EXPECT_EQ(list().error(), kRootOutside);
  EXPECT_EQ(read("h1", "p.png").error(), kRootOutside);

  // Deeper inside the shared folder is still not its direct child.
  fs::remove(root_);
  fs::create_directories(shared_ / "a" / "b" / "h1");
  write_file(shared_ / "a" / "b" / "h1" / "manifest.json", "{}");
  if (auto why = calverond::test_support::make_link(shared_ / "a" / "b", root_, true)) GTEST_SKIP() << *why;
  EXPECT_EQ(list().error(), kRootOutside);

  // A sibling inside the shared folder is fine.
  fs::remove(root_);
  // A relative target is resolved from the folder that holds the link, so "a" means the folder a
  // in the shared folder, created above.
  if (auto why = calverond::test_support::make_link("a", root_, true)) GTEST_SKIP() << *why;
  fs::create_directories(shared_ / "a" / "h2");
  write_file(shared_ / "a" / "h2" / "manifest.json", "{\"s\":1}");
  auto r = list();
  ASSERT_TRUE(r.ok()) << r.error();
  // Folder a also contains b, but its manifest lies one level deeper in b/h1, so b is not an
  // entry.
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].folder, "h2");
}

TEST_F(HandoffReader, SharedFolderMayBeALink) {
  fs::path link = base_ / "shared-link";
  if (auto why = calverond::test_support::make_link(shared_, link, true)) GTEST_SKIP() << *why;
  // The root now has a real path that does not begin with the configured one, and must still count
  // as lying directly in the shared folder.
  state_.path = link.string();
  handoff("h", "{}");
  write_file(root_ / "h" / "p.jpg", "jpeg");
  auto r = list();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->size(), 1u);
  auto bytes = read("h", "p.jpg");
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "jpeg");
}

TEST_F(HandoffReader, LinksBelowTheRootAreNeverFollowed) {
  fs::create_directories(base_ / "outside");
  write_file(base_ / "outside" / "manifest.json", "{\"secret\":1}");
  write_file(base_ / "outside" / "p.png", "secret");
  // A folder that is a link: not listed, and not readable through.
  if (auto why = calverond::test_support::make_link(base_ / "outside", root_ / "linked-folder", true))
    GTEST_SKIP() << *why;
  // A manifest and photos that are links.
  fs::path h = handoff("h");
  // Frees the name for the link that takes its place.
  fs::remove(h / "manifest.json");
  if (auto why = calverond::test_support::make_link(base_ / "outside" / "manifest.json", h / "manifest.json"))
    GTEST_SKIP() << *why;
  if (auto why = calverond::test_support::make_link(base_ / "outside" / "p.png", h / "out.png")) GTEST_SKIP() << *why;
  write_file(h / "real.png", "real");
  // This link stays inside its own folder and is refused all the same: what counts is being a
  // link, not where it leads.
  if (auto why = calverond::test_support::make_link("real.png", h / "same-folder.png")) GTEST_SKIP() << *why;

  auto r = list();
  ASSERT_TRUE(r.ok()) << r.error();
  // A linked folder vanishes from the list, while a real folder with a linked manifest stays in it
  // and carries the error.
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].folder, "h");
  EXPECT_EQ((*r)[0].error.value_or(""), kOutside);

  EXPECT_EQ(read("linked-folder", "p.png").error(), kOutside);
  EXPECT_EQ(read("h", "out.png").error(), kOutside);
  EXPECT_EQ(read("h", "same-folder.png").error(), kOutside);
  EXPECT_TRUE(read("h", "real.png").ok());
}

TEST_F(HandoffReader, ReadFileAnswersTheFilesBytes) {
  std::string bytes(100'000, '\0');
  // A fixed seed gives the same bytes on each run, so a failure can be repeated. Random bytes
  // include zeros and line ends, which a text-mode read could change.
  std::mt19937 rng(7);
  for (char& c : bytes) c = static_cast<char>(rng());
  fs::path h = handoff("h");
  // The upper-case extension shows that the check ignores case.
  write_file(h / "photo.PNG", bytes);
  auto r = read("h", "photo.PNG");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(std::string(r->begin(), r->end()), read_file(h / "photo.PNG"));
}

TEST_F(HandoffReader, ReadFileRefusals) {
  fs::path h = handoff("h");
  write_file(h / "a.jpeg", "j");
  write_file(h / "p.gif", "g");
  fs::create_directories(h / "dir.jpg");
  write_file(root_ / "plain-file", "x");
  fs::create_directories(root_ / ".hidden");
  write_file(root_ / ".hidden" / "x.jpg", "x");
  // The refused names mostly point at things that exist: "../h/a.jpeg" leads back to a real photo
  // and .hidden/x.jpg is on disk, so the rule itself must answer. "a.jpeg.txt" shows that the last
  // extension decides. A plain file in the folder's place passes on the system's own error.
  struct {
    std::string folder, file, message;
  } cases[] = {
      {"h", "p.gif", kNotImage},       {"h", "photo", kNotImage},
      {"h", "a.jpeg.txt", kNotImage},  {"h", "../h/a.jpeg", kBadName},
      {"..", "a.jpeg", kBadName},      {".hidden", "x.jpg", kBadName},
      {"h", "a..jpg", kBadName},       {"", "a.jpeg", kBadName},
      {"h", "dir.jpg", kNotPhoto},     {"h", "missing.jpg", kNotFound},
      {"missing", "a.jpg", kNotFound}, {"plain-file", "a.jpg", calverond::test_support::not_a_directory_text()},
  };
  for (const auto& c : cases) {
    auto r = read(c.folder, c.file);
    ASSERT_FALSE(r.ok()) << c.folder << "/" << c.file;
    EXPECT_EQ(r.error(), c.message) << c.folder << "/" << c.file;
  }
  // The counterpart: the photo refused above under twisted names is readable by its plain one.
  EXPECT_TRUE(read("h", "a.jpeg").ok());
}

TEST_F(HandoffReader, PhotoSizeLimitIsExact) {
  fs::path h = handoff("h");
  // Photos have their own limit, twenty times that of a manifest, though both share one message.
  sparse_file(h / "at.jpg", 40'000'000);
  sparse_file(h / "over.jpg", 40'000'001);
  auto at = read("h", "at.jpg");
  ASSERT_TRUE(at.ok()) << at.error();
  EXPECT_EQ(at->size(), 40'000'000u);
  EXPECT_EQ(read("h", "over.jpg").error(), kTooBig);
}

TEST_F(HandoffReader, RootThatIsNoFolderFailsTheListing) {
  fs::remove_all(root_);
  // Unlike a missing root, which lists as empty, a root that exists but is no folder is an error.
  write_file(root_, "not a folder");
  EXPECT_EQ(list().error(), "Pellumo の受け渡しを読めません: " + calverond::test_support::not_a_directory_text());
}

}  // namespace
}  // namespace calverond
