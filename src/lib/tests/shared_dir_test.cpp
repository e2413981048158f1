/*
 * Checks how the text of a shared-folder setting becomes a usable path, a refusal message or no
 * setting at all. A table feeds resolve_shared_dir one value and one path style at a time and
 * compares all three fields of the returned SharedDirState. The style is an argument, so Windows
 * rules are tested on other systems too. A last test leaves the style out and passes a path built
 * by the running system. Neither test creates the folders it names.
 */
#include "shared_dir.h"

#include <gtest/gtest.h>

#include "common/path_text.h"

namespace calverond {
namespace {

// A blank or absent value expects neither path nor error, and from_env false. Every other row
// expects exactly one of the two and from_env true, so a refused value still counts as coming from
// the environment.
struct Case {
  const char* name;
  std::optional<std::string> value;
  PathStyle style;
  std::optional<std::string> path;
  std::optional<std::string> error;
  bool from_env;
};

// A std::string rather than a literal, so that the rows can join message texts to it with +.
const std::string V = "OBRIVAN_SHARED_DIR";

TEST(ResolveSharedDir, CaseTable) {
  // Accepted paths lose outer white space and trailing separators but keep their separator style:
  // " /srv/shared// " gives "/srv/shared", and "D:/share/x" stays as it is. Messages quote the
  // value with its trailing separator, as in "/srv/./x/". A bare "C:\" is refused as not absolute,
  // whereas "/" and "\\server\share\" get the message about roots.
  const Case cases[] = {
      {"absent", std::nullopt, PathStyle::Posix, std::nullopt, std::nullopt, false},
      {"empty", "", PathStyle::Posix, std::nullopt, std::nullopt, false},
      {"blank", "  \t ", PathStyle::Posix, std::nullopt, std::nullopt, false},
      // Unicode white space counts as blank too (ideographic space U+3000,
      // no-break space U+00A0, next line U+0085, em space U+2003).
      {"ideographic space", "\xE3\x80\x80", PathStyle::Posix, std::nullopt, std::nullopt, false},
      {"no-break space", "\xC2\xA0", PathStyle::Posix, std::nullopt, std::nullopt, false},
      {"mixed white space", "\xE3\x80\x80 \xC2\x85\t\xE2\x80\x83\xC2\xA0", PathStyle::Posix, std::nullopt, std::nullopt,
       false},
      {"path in ideographic spaces", "\xE3\x80\x80/srv/shared\xE2\x80\x83", PathStyle::Posix, "/srv/shared",
       std::nullopt, true},
      {"zero-width space is no white space", "\xE2\x80\x8B", PathStyle::Posix, std::nullopt,
       V + " が絶対パスではありません: \xE2\x80\x8B", true},
      {"invalid UTF-8 is kept", "\xE3\x80", PathStyle::Posix, std::nullopt, V + " が絶対パスではありません: \xE3\x80",
       true},
      {"posix valid", "/srv/shared", PathStyle::Posix, "/srv/shared", std::nullopt, true},
      {"posix trailing separators", " /srv/shared// ", PathStyle::Posix, "/srv/shared", std::nullopt, true},
      {"posix relative", "shared/dir", PathStyle::Posix, std::nullopt, V + " が絶対パスではありません: shared/dir",
       true},
      {"posix dot-dot", "/srv/../etc", PathStyle::Posix, std::nullopt,
       V + " に「..」や「.」を含めないでください: /srv/../etc", true},
      {"posix dot", "/srv/./x/", PathStyle::Posix, std::nullopt, V + " に「..」や「.」を含めないでください: /srv/./x/",
       true},
      {"posix root", "/", PathStyle::Posix, std::nullopt, V + " にドライブや共有フォルダの直下は指定できません: /",
       true},
      {"posix backslash is a name", "/srv/a\\b", PathStyle::Posix, "/srv/a\\b", std::nullopt, true},
      {"windows drive folder", "C:\\Obrivan\\Shared\\", PathStyle::Windows, "C:\\Obrivan\\Shared", std::nullopt, true},
      {"windows forward slashes", "D:/share/x", PathStyle::Windows, "D:/share/x", std::nullopt, true},
      {"windows drive root", "C:\\", PathStyle::Windows, std::nullopt, V + " が絶対パスではありません: C:\\", true},
      {"windows no root", "\\Windows", PathStyle::Windows, std::nullopt, V + " が絶対パスではありません: \\Windows",
       true},
      {"windows drive relative", "C:folder", PathStyle::Windows, std::nullopt,
       V + " が絶対パスではありません: C:folder", true},
      {"windows share root", "\\\\server\\share\\", PathStyle::Windows, std::nullopt,
       V + " にドライブや共有フォルダの直下は指定できません: \\\\server\\share\\", true},
      {"windows share folder", "\\\\server\\share\\team", PathStyle::Windows, "\\\\server\\share\\team", std::nullopt,
       true},
      {"windows spaces and doubled separator", "  D:\\Share\\Obrivan\\\\ ", PathStyle::Windows, "D:\\Share\\Obrivan",
       std::nullopt, true},
      {"windows separators only", "\\\\\\", PathStyle::Windows, std::nullopt, V + " が絶対パスではありません: \\\\\\",
       true},
      {"windows verbatim", "\\\\?\\D:\\data", PathStyle::Windows, "\\\\?\\D:\\data", std::nullopt, true},
      {"windows dot", "D:\\a\\.\\b", PathStyle::Windows, std::nullopt,
       V + " に「..」や「.」を含めないでください: D:\\a\\.\\b", true},
      {"windows dot-dot", "C:\\a\\..\\b", PathStyle::Windows, std::nullopt,
       V + " に「..」や「.」を含めないでください: C:\\a\\..\\b", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SharedDirState s = resolve_shared_dir(c.value, c.style);
    EXPECT_EQ(s.path, c.path);
    EXPECT_EQ(s.error, c.error);
    EXPECT_EQ(s.from_env, c.from_env);
    // Holds for every row, whatever the table expects: a caller never gets a path together with an
    // error.
    EXPECT_FALSE(s.path && s.error);
  }
}

// The style the system runs with: a folder of this system, written as it
// writes paths, is taken as it stands.
TEST(ResolveSharedDir, AFolderOfThisSystemIsTakenAsItStands) {
  // The non-ASCII name goes through the UTF-8 helpers in both directions, so the text does not
  // depend on the system's narrow encoding. It ends in a name, not a separator, so nothing is
  // trimmed.
  const std::string folder = utf8_of_path(std::filesystem::temp_directory_path() / path_from_utf8("共有"));
  SharedDirState s = resolve_shared_dir(folder);
  EXPECT_EQ(s.path, folder) << s.error.value_or("");
  EXPECT_FALSE(s.error);
}

}  // namespace
}  // namespace calverond
