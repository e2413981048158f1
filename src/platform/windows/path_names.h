// Windows path rules that are text alone, kept apart from the calls into
// the system so that every build can test them.
#pragma once

#include <string>
#include <string_view>

#include "platform/path_rules.h"

namespace calverond::platform::win32_paths {

// Splits a path as Win32 reads it: "\" and "/" both separate names; roots
// are a drive ("C:\") or a share ("\\server\share"), also behind the "\\?\"
// prefix; each name loses its trailing dots and spaces, as the system drops
// them when it opens the name. Refused: other "\\?\", "\\.\" and "\??\"
// forms, drive-relative and root-relative paths, device names (CON, NUL,
// COM1, LPT1 …, also with an extension), alternate data streams
// ("name:stream"), characters no name may hold, and names the system reads
// as a parent folder ("..", "...", ".. ").
SplitResult split(std::string_view text);

// "C:\a\b", "\\server\share\a"; names of a relative path joined by "\".
std::string native_text(const SplitPath& path);
// "/C:/a/b", "/\\server\share/a".
std::string scope_text(const SplitPath& path);

// Letter case as the file systems of Windows compare it, for the letters
// that appear in names in practice: ASCII, Latin-1 and Latin Extended-A,
// Greek, Cyrillic and the full-width Latin letters.
char32_t fold(char32_t c);

// Whether a name has the shape of a generated 8.3 short name ("PROGRA~1").
bool looks_like_short_name(std::string_view name);

}  // namespace calverond::platform::win32_paths
