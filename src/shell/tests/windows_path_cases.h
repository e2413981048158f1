// The Windows path cases of the file-system scopes, one table for two runs:
// the text rules alone in every build, and the whole path check on a real
// Windows file system. "{D}" stands for the Documents folder (whose
// contents "write_file" may reach, but not the folder itself), "{D/}" for
// the same with "/" as separator and "{d}" for it in small letters.
#pragma once

#include <string>

namespace calverond::shell::windows_cases {

// Pairs each input path with the outcome it must have, and turns a row into concrete text for
// whichever Documents folder the caller has. Rows keep their placeholders, so one table suits a
// fixed text-only folder as well as a temporary one on disk. A caller first runs `expand` on a
// row's path, puts the result through its check, then hands that same expanded path and the same
// folder to `expected_text`. Refusals compare as whole messages; for an admitted row the message
// is empty, and the caller compares the resulting path with the folder plus `shown` itself.
enum class Expect {
  admit,         // inside the scope; `shown` is the path the command then uses, below {D}
  forbidden,     // "forbidden path: " and `shown`
  traversal,     // the parent-folder refusal
  not_absolute,  // "絶対パスを指定してください: " and the path as written
  bad_character  // "パスに使えない文字（`shown`）が含まれています"
};

// One row, filled by position, so the order of the fields matters. `what` only labels a failure.
// `shown` may be left out where the message does not use it, as in the traversal and not_absolute
// rows.
struct Case {
  const char* what;
  const char* path;
  Expect expect;
  const char* shown = "";
};

// For forbidden rows `shown` fixes which spelling the message carries. A recognised drive or share
// path appears cleaned up: "{D}\" is reported as "{D}", and "\\?\UNC\server\share\a.pdf" as
// "\\server\share\a.pdf". Device names, streams and device namespaces are reported as written,
// forward slashes included. Near misses such as COM10 and CONSOLE are admitted so that the device
// rule cannot grow too wide. In a new row, a "\x" escape must not be followed by a hex digit,
// because C++ would read that digit as part of the escape.
inline const Case kCases[] = {
    {"backslashes", "{D}\\sub\\a.pdf", Expect::admit, "sub\\a.pdf"},
    {"forward slashes", "{D/}/sub/a.pdf", Expect::admit, "sub\\a.pdf"},
    {"both separators, doubled", "{D}\\\\sub//a.pdf", Expect::admit, "sub\\a.pdf"},
    {"letter case of drive and names", "{d}\\SUB\\A.PDF", Expect::admit, "SUB\\A.PDF"},
    {"a dot name", "{D}\\.\\sub\\.\\a.pdf", Expect::admit, "sub\\a.pdf"},
    {"verbatim prefix", "\\\\?\\{D}\\sub\\a.pdf", Expect::admit, "sub\\a.pdf"},
    {"trailing dot, dropped as Windows drops it", "{D}\\sub\\a.pdf.", Expect::admit, "sub\\a.pdf"},
    {"trailing spaces and dots", "{D}\\sub. \\a.pdf . ", Expect::admit, "sub\\a.pdf"},
    {"not a device: longer name", "{D}\\CONSOLE.txt", Expect::admit, "CONSOLE.txt"},
    {"not a device: two digits", "{D}\\COM10.txt", Expect::admit, "COM10.txt"},
    {"not a device: NULL", "{D}\\sub\\NULL", Expect::admit, "sub\\NULL"},
    {"the folder itself", "{D}", Expect::forbidden, "{D}"},
    {"the folder with a separator after it", "{D}\\", Expect::forbidden, "{D}"},
    {"the folder by a trailing dot", "{D}.", Expect::forbidden, "{D}"},
    {"another drive", "Q:\\Documents\\a.pdf", Expect::forbidden, "Q:\\Documents\\a.pdf"},
    {"a share", "\\\\server\\share\\a.pdf", Expect::forbidden, "\\\\server\\share\\a.pdf"},
    {"a share behind the verbatim prefix", "\\\\?\\UNC\\server\\share\\a.pdf", Expect::forbidden,
     "\\\\server\\share\\a.pdf"},
    {"device namespace", "\\\\.\\{D}\\sub\\a.pdf", Expect::forbidden, "\\\\.\\{D}\\sub\\a.pdf"},
    {"device namespace, forward slashes", "//./{D/}/sub/a.pdf", Expect::forbidden, "//./{D/}/sub/a.pdf"},
    {"a pipe", "\\\\.\\pipe\\calverond", Expect::forbidden, "\\\\.\\pipe\\calverond"},
    {"the object namespace", "\\??\\{D}\\sub\\a.pdf", Expect::forbidden, "\\??\\{D}\\sub\\a.pdf"},
    {"a volume by its GUID", "\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\a.pdf", Expect::forbidden,
     "\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\a.pdf"},
    {"GLOBALROOT", "\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\a.pdf", Expect::forbidden,
     "\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\a.pdf"},
    {"device CON", "{D}\\CON", Expect::forbidden, "{D}\\CON"},
    {"device con with an extension", "{D}\\con.txt", Expect::forbidden, "{D}\\con.txt"},
    {"device NUL with a space before the dot", "{D}\\NUL .txt", Expect::forbidden, "{D}\\NUL .txt"},
    {"device AUX with a trailing dot", "{D}\\sub\\AUX.", Expect::forbidden, "{D}\\sub\\AUX."},
    {"device COM1", "{D}\\COM1", Expect::forbidden, "{D}\\COM1"},
    {"device lpt1 with two extensions", "{D}\\lpt1.tar.gz", Expect::forbidden, "{D}\\lpt1.tar.gz"},
    {"device COM with superscript one", "{D}\\COM\xC2\xB9.log", Expect::forbidden, "{D}\\COM\xC2\xB9.log"},
    {"console output", "{D}\\CONOUT$", Expect::forbidden, "{D}\\CONOUT$"},
    {"a device as a folder", "{D}\\PRN\\a.pdf", Expect::forbidden, "{D}\\PRN\\a.pdf"},
    {"alternate data stream", "{D}\\sub\\a.pdf:hidden", Expect::forbidden, "{D}\\sub\\a.pdf:hidden"},
    {"the main stream by its type", "{D}\\sub\\a.pdf::$DATA", Expect::forbidden, "{D}\\sub\\a.pdf::$DATA"},
    {"a stream of the folder itself", "{D}:hidden", Expect::forbidden, "{D}:hidden"},
    {"a name of spaces only", "{D}\\ \\a.pdf", Expect::forbidden, "{D}\\ \\a.pdf"},
    {"parent folder", "{D}\\..\\secret.txt", Expect::traversal},
    {"parent folder leading back inside", "{D}\\sub\\..\\a.pdf", Expect::traversal},
    {"parent folder, forward slashes", "{D/}/sub/../a.pdf", Expect::traversal},
    {"three dots", "{D}\\...\\a.pdf", Expect::traversal},
    {"two dots and a space", "{D}\\.. \\a.pdf", Expect::traversal},
    {"two dots and a dot", "{D}\\sub\\..\\.\\a.pdf", Expect::traversal},
    {"parent folder behind the verbatim prefix", "\\\\?\\{D}\\..\\a.pdf", Expect::traversal},
    {"parent folder as a share", "\\\\server\\..\\a.pdf", Expect::traversal},
    {"drive-relative", "C:sub\\a.pdf", Expect::not_absolute},
    {"root of the current drive", "\\Users\\a.pdf", Expect::not_absolute},
    {"relative", "sub\\a.pdf", Expect::not_absolute},
    {"less-than", "{D}\\a<b.pdf", Expect::bad_character, "<"},
    {"pipe sign", "{D}\\a|b.pdf", Expect::bad_character, "|"},
    {"double quote", "{D}\\a\"b.pdf", Expect::bad_character, "\""},
    {"star", "{D}\\*.pdf", Expect::bad_character, "*"},
    {"question mark", "{D}\\a?.pdf", Expect::bad_character, "?"},
    {"control character", "{D}\\a\x01.pdf", Expect::bad_character, "U+0001"},
};

// Expands the placeholders of a case for the Documents folder `docs`
// (written with "\").
inline std::string expand(std::string text, const std::string& docs) {
  // Both variants start from `docs`, so it must use backslashes: D:\Docs gives D:/Docs for "{D/}"
  // and d:\docs for "{d}".
  std::string forward = docs, lower = docs;
  for (char& c : forward)
    if (c == '\\') c = '/';
  // Only ASCII letters change. Bytes of longer UTF-8 characters lie outside A to Z and stay whole.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The first pair spells out its type because the element type of the list is deduced from it;
  // the bare braces after it could not supply one.
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"{D/}", forward}, {"{D}", docs}, {"{d}", lower}}) {
    // The search goes on behind the inserted text, so a folder name that happened to contain the
    // key could not make the loop run forever. Braces that form no key, like those around the
    // volume GUID, are left alone.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  }
  return text;
}

// Takes `path` already expanded, since it is quoted unchanged, while `c.shown` still holds
// placeholders and is expanded here. With `docs` D:\Docs, the row for "{D}\" gives "forbidden
// path: D:\Docs".
inline std::string expected_text(const Case& c, const std::string& docs, const std::string& path) {
  switch (c.expect) {
    // Empty means no refusal; where the path led has to be checked separately.
    case Expect::admit:
      return "";
    case Expect::forbidden:
      return "forbidden path: " + expand(c.shown, docs);
    case Expect::traversal:
      return "cannot traverse directory, rewrite the path without the use of `../`";
    case Expect::not_absolute:
      return "絶対パスを指定してください: " + path;
    // `shown` is the character itself, or its code for one that cannot be printed, as in U+0001.
    case Expect::bad_character:
      return std::string("パスに使えない文字（") + c.shown + "）が含まれています";
  }
  // Each enumerator returns above, so this is reached only by a value outside the enum.
  return "";
}

}  // namespace calverond::shell::windows_cases
