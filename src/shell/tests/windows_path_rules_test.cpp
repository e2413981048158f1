// The Windows path rules as text, run in every build: each case of the
// Windows table is split by the Windows rules and decided against a
// Documents folder the way the path check decides it, so a rule that goes
// wrong shows up without a Windows machine. The same table runs through the
// whole path check on a real Windows file system (windows_scope_test).
#include <gtest/gtest.h>

#include "platform/windows/path_names.h"
#include "shell/fs_scope.h"
#include "shell/glob.h"
#include "shell/tests/windows_path_cases.h"

namespace calverond::shell {
namespace {

using platform::PathProblem;
using platform::SplitPath;
namespace win = platform::win32_paths;
using namespace windows_cases;

const std::string kDocs = "C:\\Users\\Tanaka\\Documents";

SplitPath split_ok(const std::string& text) {
  auto r = win::split(text);
  EXPECT_TRUE(std::holds_alternative<SplitPath>(r)) << text;
  return std::holds_alternative<SplitPath>(r) ? std::get<SplitPath>(r) : SplitPath{};
}

bool below_docs(const SplitPath& path) {
  return glob_match_path(glob_escape(win::scope_text(split_ok(kDocs))) + "/**", win::scope_text(path), win::fold);
}

// The path check's order of decisions, with the Windows rules and no disk:
// the refusal text, or empty with `admitted` set.
std::string decide(const std::string& path, SplitPath& admitted) {
  if (auto s = check_path_text(path); !s) return s.error();
  auto split = win::split(path);
  if (auto* p = std::get_if<PathProblem>(&split)) return path_refusal_text(*p, path);
  const auto& joined = std::get<SplitPath>(split);
  if (!joined.absolute()) return "絶対パスを指定してください: " + path;
  if (!below_docs(joined)) return forbidden_path_text(win::native_text(joined));
  admitted = joined;
  return "";
}

std::string folded(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

TEST(WindowsPathRules, EachCaseIsRefusedWithItsTextOrResolvedInsideItsScope) {
  for (const Case& c : kCases) {
    const std::string path = expand(c.path, kDocs);
    SCOPED_TRACE(std::string(c.what) + ": " + path);
    SplitPath admitted;
    const std::string got = decide(path, admitted);
    EXPECT_EQ(got, expected_text(c, kDocs, path));
    if (c.expect == Expect::admit && got.empty()) {
      EXPECT_EQ(folded(win::native_text(admitted)), folded(kDocs + "\\" + c.shown));
    }
  }
}

TEST(WindowsPathRules, RootsAreSpelledAsTheSystemSpellsThem) {
  struct Case {
    const char* path;
    const char* native;
    const char* scope;
  } cases[] = {
      {"C:\\", "C:\\", "/C:"},
      {"c:/Users", "c:\\Users", "/c:/Users"},
      {"\\\\server\\share", "\\\\server\\share", "/\\\\server\\share"},
      {"//server/share/dir/", "\\\\server\\share\\dir", "/\\\\server\\share/dir"},
      {"\\\\?\\C:\\x", "C:\\x", "/C:/x"},
      {"\\\\?\\unc\\server\\share\\x", "\\\\server\\share\\x", "/\\\\server\\share/x"},
  };
  for (const auto& c : cases) {
    SplitPath p = split_ok(c.path);
    EXPECT_EQ(win::native_text(p), c.native) << c.path;
    EXPECT_EQ(win::scope_text(p), c.scope) << c.path;
  }
  // A drive is no share and a share no drive: neither pattern reaches the other.
  EXPECT_FALSE(glob_match_path("/C:/**", win::scope_text(split_ok("\\\\C\\share\\x")), win::fold));
  EXPECT_FALSE(glob_match_path("/\\\\server\\share/**", win::scope_text(split_ok("\\\\server\\other\\x")), win::fold));
  // A share without its share name names no folder.
  EXPECT_TRUE(std::holds_alternative<PathProblem>(win::split("\\\\server")));
  EXPECT_TRUE(std::holds_alternative<PathProblem>(win::split("\\\\\\server\\share")));
}

TEST(WindowsPathRules, LetterCaseIsIgnoredBeyondAscii) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  } cases[] = {
      {"/C:/Users/Müller/**", "/c:/USERS/MÜLLER/a.pdf", true},
      {"/C:/Users/Ｔａｎａｋａ/**", "/C:/Users/ＴＡＮＡＫＡ/a.pdf", true},  // full-width letters
      {"/C:/Users/Ωμέγα/**", "/C:/Users/ΩΜέΓΑ/a.pdf", true},                // Greek
      {"/C:/Users/Иван/**", "/C:/Users/ИВАН/a.pdf", true},                  // Cyrillic
      {"/C:/Users/Łukasz/**", "/C:/Users/łUKASZ/a.pdf", true},              // Latin Extended-A
      {"/C:/Users/Ｔａｎａｋａ/**", "/C:/Users/Tanaka/a.pdf", false},       // full width is not ASCII
      {"/C:/Users/田中/**", "/C:/Users/田中/a.pdf", true},
      {"/C:/Users/a×b/**", "/C:/Users/a÷b/a.pdf", false},  // × and ÷ are no letters
  };
  for (const auto& c : cases)
    EXPECT_EQ(glob_match_path(c.pattern, c.path, win::fold), c.match) << c.pattern << " ~ " << c.path;
}

TEST(WindowsPathRules, ShortNamesAreRecognisedByTheirShape) {
  EXPECT_TRUE(win::looks_like_short_name("PROGRA~1"));
  EXPECT_TRUE(win::looks_like_short_name("REPORT~12.PDF"));
  EXPECT_FALSE(win::looks_like_short_name("~$report.docx"));
  EXPECT_FALSE(win::looks_like_short_name("backup~"));
}

}  // namespace
}  // namespace calverond::shell
