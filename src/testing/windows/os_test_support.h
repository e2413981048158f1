// What native tests need from the operating system, in one form for every
// system: the Linux build has its own file of the same name. A helper that
// Windows (or Wine, which runs the Windows suite here) cannot offer answers
// why, and the test skips with that text.
#pragma once

#include <malloc.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/path_text.h"

namespace calverond::test_support {

using Unsupported = std::optional<std::string>;

inline std::filesystem::path make_temp_dir(const std::string& prefix) {
  const auto base = std::filesystem::temp_directory_path();
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const auto dir = base / path_from_utf8(prefix + "." + std::to_string(::GetCurrentProcessId()) + "." +
                                           std::to_string(::GetTickCount64()) + "." + std::to_string(attempt));
    if (::CreateDirectoryW(dir.c_str(), nullptr)) return dir;
  }
  throw std::runtime_error("cannot create a temporary folder");
}

inline std::wstring wide_text(const std::string& utf8) { return path_from_utf8(utf8).native(); }
inline std::string path_from_wide(const std::wstring& wide) { return utf8_of_path(std::filesystem::path(wide)); }

inline void set_env(const char* name, const std::string& value) {
  ::SetEnvironmentVariableW(wide_text(name).c_str(), wide_text(value).c_str());
}
inline void unset_env(const char* name) { ::SetEnvironmentVariableW(wide_text(name).c_str(), nullptr); }

// Windows takes the time zone from the system's settings, not from TZ.
inline Unsupported set_time_zone(const char*) {
  return "the time zone is the system's setting on Windows; TZ does not change it";
}

// A symbolic link needs a privilege on Windows, and Wine 8 answers success
// without making one: the link must really be there to count.
inline Unsupported make_link(const std::filesystem::path& target, const std::filesystem::path& link,
                             bool to_folder = false) {
  const DWORD flags = (to_folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) {
    const DWORD a = ::GetFileAttributesW(link.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT)) return std::nullopt;
  }
  return "symbolic links cannot be made here (Wine makes none; Windows needs developer mode or the privilege)";
}

inline Unsupported make_fifo(const std::filesystem::path&) {
  return "a named pipe cannot stand in a folder on Windows";
}

// Windows has no limit on the size of the files a process writes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long long) {}
  static Unsupported unsupported() { return "Windows has no per-process limit on file sizes"; }
  static constexpr const char* kRefusal = "";
};

// Permission bits are not Windows' access control: a folder made
// "read-only" through them still takes new files.
class Unprivileged {
 public:
  static Unsupported unsupported() {
    return "folder permission bits do not restrict writing on Windows (its access lists do)";
  }
};

inline Unsupported point_home_at(const std::filesystem::path&) {
  return "Windows' known folders come from the user's profile, not from HOME";
}

inline Unsupported launcher_uses_search_path() {
  return "the launcher starts programs of the Windows folder by their whole path, never through PATH "
         "(the platform's launcher tests cover a missing program)";
}

inline std::size_t allocation_size(void* p) { return ::_msize(p); }

// The Windows suite runs under Wine, which starts a program of the build
// machine (python3, ImageMagick, sqlite3, openssl) but cannot wait for it or
// read its output; on Windows those programs are not there at all.
inline Unsupported no_build_machine_tools() {
  return "the test runs a program of the build machine (python3, ImageMagick, sqlite3 or openssl)";
}

}  // namespace calverond::test_support
