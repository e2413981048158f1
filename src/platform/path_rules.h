// How this system writes, splits and compares file paths, for the
// file-system scopes: which texts name a file in a folder at all, which
// characters separate names, how letter case compares, and how a path
// looks once links are resolved on the real file system.
//
// Everything but resolve_on_disk and is_link is text alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace calverond::platform {

// Why a path text is refused before any scope is consulted.
enum class PathFault {
  bad_character,    // a character no name may hold; detail: the character as shown
  traversal,        // "..", or a name the system reads as a parent folder
  not_absolute,     // relative to a drive or a root the check cannot know
  not_a_file,       // a device, a stream, a system namespace: never a file of a folder
  link_unreadable,  // detail: the link and the system's reason
  link_loop,        // links lead round in a circle; detail: the path
};

struct PathProblem {
  PathFault fault = PathFault::not_a_file;
  std::string detail;
};

// A path split by this system's rules. Names are as the system opens them:
// no "." and no empty names.
struct SplitPath {
  // Empty for a relative path; "/" on Linux; "C:" or "\\server\share" on
  // Windows.
  std::string root;
  std::vector<std::string> names;
  bool absolute() const { return !root.empty(); }
};

using SplitResult = std::variant<SplitPath, PathProblem>;

// Whether this system writes paths the Windows way: drive letters, "\" as
// well as "/" between names, and "\\server\share".
bool windows_path_style();

// Splits path text (UTF-8 without NUL; the caller checks both).
SplitResult split_path(std::string_view text);
// The UTF-8 text of a path the system handed over, and back.
std::string path_text(const std::filesystem::path& path);
std::filesystem::path native_path(const SplitPath& path);
// The system's own spelling of a split path, as refusals show it.
std::string native_text(const SplitPath& path);
// The path as patterns are built on and matched against: "/" and then the
// root (if it is not "/") and the names, each followed by "/" but the last.
// Roots hold no "/" in this form.
std::string scope_text(const SplitPath& path);

// The character `c` compares as when letter case is ignored.
char32_t fold_name_char(char32_t c);

// Replaces on the real file system every link along an absolute path by
// its target, and every name that exists by its stored form; names that do
// not exist stay as written. The answer holds no link.
SplitResult resolve_on_disk(const SplitPath& absolute);

// Whether the path's last name is itself a link (not followed).
bool is_link(const std::filesystem::path& path);

// Removes a file or a folder with everything below it. A link (a junction
// on Windows) inside is removed itself; what it points to is never
// entered. Answers how many entries were removed.
std::uintmax_t remove_tree(const std::filesystem::path& path, std::error_code& ec);

}  // namespace calverond::platform
