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

// How letters compare when case is ignored: the character each compares as.
using CaseFold = char32_t (*)(char32_t);

// Matches one component (or a whole label). Without `fold` letter case
// counts.
bool glob_match_component(std::string_view pattern, std::string_view text, CaseFold fold = nullptr);

// Matches an absolute "/"-separated path against a path pattern, ignoring
// letter case the way this system's file names do (or as `fold` says). A
// trailing "**" needs at least one component, so "dir/**" reaches
// everything below "dir" but not "dir" itself; elsewhere "**" may stand for
// no component at all. Empty components are ignored.
bool glob_match_path(std::string_view pattern, std::string_view path, CaseFold fold = nullptr);

// The pattern that matches `literal` exactly: "*", "?" and "[" are written
// as one-character bracket lists.
std::string glob_escape(std::string_view literal);

// Whether `s` holds a character that has a meaning in a pattern.
bool glob_has_meta(std::string_view s);

}  // namespace calverond::shell
