// The Windows path table through the whole path check on a real Windows
// file system, and what only the file system can answer: junctions and
// symbolic links, 8.3 short names, letter case as stored.
#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
// clang-format on

#include <fstream>

#include "platform/crypto.h"
#include "platform/path_rules.h"
#include "shell/authority.h"
#include "shell/fs_scope.h"
#include "shell/path_vars.h"
#include "shell/permissions.h"
#include "shell/tests/scope_grants.h"
#include "shell/tests/windows_path_cases.h"

namespace calverond::shell {
namespace {

namespace fs = std::filesystem;
using namespace windows_cases;

using testing::scopes_of;

// A fresh temporary folder, removed at the end without entering the links
// the test makes in it.
class TempDir {
 public:
  // Each random byte gives one hex digit from its low four bits (0xA7 gives "7"), so eight bytes
  // make an eight-digit suffix. The check is an EXPECT because GoogleTest's ASSERT macros return
  // from the function, which a constructor does not allow.
  TempDir() {
    std::uint8_t raw[8];
    EXPECT_TRUE(platform::random_bytes(raw));
    std::string name = "calverond-scope-";
    for (auto b : raw) name += "0123456789abcdef"[b & 15];
    path_ = fs::temp_directory_path() / name;
    fs::create_directories(path_);
  }
  // A removal error ends up in `ec` and is not reported, so leftovers do not fail a test.
  ~TempDir() {
    std::error_code ec;
    platform::remove_tree(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Makes a symbolic link to a folder; false where the system makes none
// (Wine 8 answers success and creates nothing).
bool make_folder_link(const fs::path& link, const fs::path& target) {
  // Windows keeps folder links and file links apart, hence the directory flag. The second flag
  // lets an account without the symlink privilege create links when developer mode is on.
  const DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) return false;
  // The attributes are those of the link, not of its target, so a dangling link counts as made.
  // INVALID_FILE_ATTRIBUTES has all bits set and would pass the reparse test, so it is ruled out
  // first.
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// For comparisons where letter case is not the point; only ASCII letters are folded.
std::string folded(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// GoogleTest builds a new fixture for each test, so neither the files nor a grant added to
// `runtime` carry over to the next one.
class WindowsScope : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder may itself be spelled through a link or a short name. Resolving it
    // first lets expected paths built from `docs` match the resolved paths the check returns.
    auto root = resolve_links(tmp.path());
    ASSERT_TRUE(root.ok()) << root.error();
    docs = *root / "Documents";
    outside = *root / "outside";
    fs::create_directories(docs / "sub");
    fs::create_directories(outside);
    std::ofstream(docs / "sub" / "a.pdf") << "x";
    std::ofstream(outside / "secret.txt") << "x";
    D = platform::path_text(docs);
    // The lambda captures this local copy, so it does not depend on the fixture object.
    const fs::path d = docs;
    variables = PathVariables([d](std::string_view v) -> std::optional<fs::path> {
      if (v == "$DOCUMENT") return d;
      return std::nullopt;
    });
  }

  // Uses the scopes of `command` together with whatever `runtime` holds at that moment. The
  // removal checks call `check_scoped_path` directly because they pass one more argument.
  Result<fs::path> check(const std::string& path, const std::string& command = "write_file") {
    return check_scoped_path(path, std::nullopt, scopes_of(command), runtime, variables);
  }

  // Declared first and so destroyed last, after the other members.
  TempDir tmp;
  fs::path docs, outside;
  std::string D;
  PathVariables variables{nullptr};
  RuntimeScope runtime;
};

TEST_F(WindowsScope, EachCaseIsRefusedWithItsTextOrResolvedInsideItsScope) {
  for (const Case& c : kCases) {
    const std::string path = expand(c.path, D);
    SCOPED_TRACE(std::string(c.what) + ": " + path);
    auto r = check(path);
    // Folding is needed here: the row asking for "SUB\A.PDF" also shows it that way, while the
    // file on disk is "sub\a.pdf".
    if (c.expect == Expect::admit) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(folded(platform::path_text(*r)), folded(D + "\\" + c.shown));
    } else {
      ASSERT_FALSE(r.ok()) << platform::path_text(*r);
      EXPECT_EQ(r.error(), expected_text(c, D, path));
    }
  }
}

TEST_F(WindowsScope, LinksAndJunctionsAreFollowedBeforeTheScopeDecides) {
  const fs::path escape = docs / "escape", inner = docs / "inner", dangling = docs / "dangling";
  // Only the first link decides about skipping; once it exists, failing to make the others is an
  // error.
  if (!make_folder_link(escape, outside)) GTEST_SKIP() << "this system makes no symbolic links";
  ASSERT_TRUE(make_folder_link(inner, docs / "sub"));
  ASSERT_TRUE(make_folder_link(dangling, outside / "gone"));

  auto out = check(D + "\\escape\\secret.txt", "read_file");
  ASSERT_FALSE(out.ok());
  // The refusal names the path as the caller wrote it, so the link's target outside is not
  // revealed.
  EXPECT_EQ(out.error(), forbidden_path_text(D + "\\escape\\secret.txt"));
  // The new file does not exist yet, so the refusal has to come from resolving the folder part.
  EXPECT_FALSE(check(D + "\\escape\\new.txt").ok());

  auto in = check(D + "\\inner\\a.pdf", "read_file");
  ASSERT_TRUE(in.ok()) << in.error();
  EXPECT_EQ(folded(platform::path_text(*in)), folded(D + "\\sub\\a.pdf"));

  auto gone = check(D + "\\dangling\\new.txt");
  ASSERT_FALSE(gone.ok());
  // Only the start of the message is compared; `rfind` with position 0 matches nowhere else.
  EXPECT_EQ(gone.error().rfind("シンボリックリンクを読めません: " + D + "\\dangling", 0), 0u) << gone.error();

  // Removing a link removes the link itself, never what it points to.
  auto link = check_scoped_path(D + "\\escape", std::nullopt, scopes_of("remove"), runtime, variables, true);
  ASSERT_FALSE(link.ok());  // removing reaches only the shared folder
  // The grant must come after the refusal above, since it widens `runtime` for the rest of this
  // test.
  ASSERT_TRUE(runtime.allow_directory(docs, true).ok());
  auto own = check_scoped_path(D + "\\inner", std::nullopt, scopes_of("remove"), runtime, variables, true);
  ASSERT_TRUE(own.ok()) << own.error();
  // The result is the link's own path and not "sub", so a removal would act on the link.
  EXPECT_EQ(folded(platform::path_text(*own)), folded(D + "\\inner"));
}

TEST_F(WindowsScope, RecursiveRemovalNeverEntersALink) {
  const fs::path tree = docs / "tree";
  fs::create_directories(tree / "deeper");
  std::ofstream(tree / "deeper" / "x.txt") << "x";
  if (!make_folder_link(tree / "out", outside)) GTEST_SKIP() << "this system makes no symbolic links";
  std::error_code ec;
  // Four entries go: "x.txt", "deeper", the link "out" and "tree" itself. Entering the link would
  // also count and delete "secret.txt".
  EXPECT_EQ(platform::remove_tree(tree, ec), 4u) << ec.message();
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(fs::exists(outside / "secret.txt"));
}

TEST_F(WindowsScope, ShortNamesResolveToTheirLongNames) {
  const fs::path long_dir = docs / "sub" / "Long folder name";
  fs::create_directories(long_dir);
  wchar_t buf[MAX_PATH];
  // The folder must already exist, as Windows looks the short name up on disk. On success the
  // count leaves out the terminating null, so it is the string's length.
  const DWORD n = GetShortPathNameW(long_dir.c_str(), buf, MAX_PATH);
  ASSERT_GT(n, 0u);
  const fs::path short_dir(std::wstring(buf, n));
  // A volume without 8.3 names hands back the long name unchanged, which leaves nothing to test.
  if (short_dir.filename() == long_dir.filename()) GTEST_SKIP() << "this volume keeps no 8.3 names";
  // "x.pdf" does not exist: the existing folder part is resolved to its long name and the new file
  // name is kept.
  auto r = check(platform::path_text(short_dir / "x.pdf"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(folded(platform::path_text(*r)), folded(D + "\\sub\\Long folder name\\x.pdf"));
}

TEST_F(WindowsScope, LetterCaseComesBackAsStored) {
  auto r = check(folded(D) + "\\SUB\\A.PDF", "read_file");
  ASSERT_TRUE(r.ok()) << r.error();
  // Compared without folding, unlike the other tests, because the stored spelling is what is being
  // tested.
  EXPECT_EQ(platform::path_text(*r), D + "\\sub\\a.pdf");
}

}  // namespace
}  // namespace calverond::shell
