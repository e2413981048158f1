// Glob patterns for window labels and file-system scopes: "*" (any run of
// characters inside one component), "?" (one character), "[...]" (one
// character of a list or range, "[!...]" or "[^...]" for its complement) and,
// in path patterns, "**" as a whole component (any number of components).
// Characters are UTF-8 code points.
#pragma once

#include <string>
#include <string_view>

namespace calverond::shell {

// False when a bracket list is not closed.
bool glob_well_formed(std::string_view pattern);

// Matches one component (or a whole label). `ignore_case` folds ASCII letters.
bool glob_match_component(std::string_view pattern, std::string_view text, bool ignore_case);

// Matches an absolute "/"-separated path against a path pattern, ignoring
// ASCII letter case. A trailing "**" needs at least one component, so
// "dir/**" reaches everything below "dir" but not "dir" itself; elsewhere
// "**" may stand for no component at all. Empty components are ignored.
bool glob_match_path(std::string_view pattern, std::string_view path);

// The pattern that matches `literal` exactly: "*", "?" and "[" are written
// as one-character bracket lists.
std::string glob_escape(std::string_view literal);

// Whether `s` holds a character that has a meaning in a pattern.
bool glob_has_meta(std::string_view s);

}  // namespace calverond::shell
