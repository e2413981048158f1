// Windows paths: the text rules of path_names, and the real file system's
// answer for links, junctions, letter case and 8.3 short names: the longest
// leading part of a path that exists is opened (following every reparse
// point) and the system names the file it reached.
#include "platform/path_rules.h"

// clang-format off
#include <windows.h>
// clang-format on

#include <optional>

#include "platform/windows/path_names.h"
#include "platform/windows/wide.h"

namespace calverond::platform {

namespace fs = std::filesystem;

namespace {

SplitPath prefix_of(const SplitPath& path, size_t count) {
  SplitPath out;
  out.root = path.root;
  out.names.assign(path.names.begin(), path.names.begin() + static_cast<std::ptrdiff_t>(count));
  return out;
}

}  // namespace

bool windows_path_style() { return true; }

SplitResult split_path(std::string_view text) { return win32_paths::split(text); }

std::string path_text(const fs::path& path) { return windows::utf8_of(path.native()); }

fs::path native_path(const SplitPath& path) {
  return fs::path(windows::wide_or_replaced(win32_paths::native_text(path)));
}

std::string native_text(const SplitPath& path) { return win32_paths::native_text(path); }

std::string scope_text(const SplitPath& path) { return win32_paths::scope_text(path); }

char32_t fold_name_char(char32_t c) { return win32_paths::fold(c); }

SplitResult resolve_on_disk(const SplitPath& absolute) {
  if (!absolute.absolute()) return PathProblem{PathFault::not_absolute, {}};
  for (size_t count = absolute.names.size();; --count) {
    const SplitPath prefix = prefix_of(absolute, count);
    const std::wstring wide = windows::wide_or_replaced(win32_paths::native_text(prefix));
    // No access right is asked for: only the handle's name is wanted, and
    // folders open only with backup semantics.
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      auto reached = windows::final_path(h);
      CloseHandle(h);
      if (!reached) return PathProblem{PathFault::link_unreadable, win32_paths::native_text(prefix)};
      auto split = win32_paths::split(windows::utf8_of(*reached));
      auto* out = std::get_if<SplitPath>(&split);
      if (!out) return split;
      for (size_t i = count; i < absolute.names.size(); ++i) out->names.push_back(absolute.names[i]);
      return *out;
    }
    const DWORD error = GetLastError();
    if (count == 0) return absolute;  // not even the drive or share is there
    // Something of this name that cannot be opened through: a link or
    // junction whose target is missing or unreachable, or a short name the
    // system will not expand for us. Neither can be placed in a scope.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return PathProblem{PathFault::link_unreadable,
                           win32_paths::native_text(prefix) + " (" + windows::win_error_text(error) + ")"};
      if (win32_paths::looks_like_short_name(absolute.names[count - 1])) return PathProblem{PathFault::not_a_file, {}};
    }
  }
}

bool is_link(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The library's remove_all on Windows takes a junction or a symbolic link
// to a folder for the folder and empties its target: here a reparse point
// is removed as itself, before anything could look inside it.
std::uintmax_t remove_tree(const fs::path& path, std::error_code& ec) {
  ec.clear();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      ec = std::error_code(static_cast<int>(error), std::system_category());
    return 0;
  }
  std::uintmax_t removed = 0;
  const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW entry;
    const std::wstring pattern = path.native() + L"\\*";
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
      ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
      return 0;
    }
    do {
      const std::wstring_view name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      removed += remove_tree(path / fs::path(std::wstring(name)), ec);
      if (ec) break;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    if (ec) return removed;
  }
  // A read-only file cannot be deleted until the attribute is cleared.
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  const BOOL done = folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
  if (!done) {
    ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return removed;
  }
  return removed + 1;
}

}  // namespace calverond::platform
