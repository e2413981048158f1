// What native tests need from the operating system, in one form for every
// system: the Linux build has its own file of the same name. A helper that
// Windows (or Wine, which runs the Windows suite here) cannot offer answers
// why, and the test skips with that text.
#pragma once

#include <malloc.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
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
  Unprivileged() {}
  ~Unprivileged() {}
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

// The system's texts for a missing file, a missing folder on the way to a
// name, and a file where a folder was wanted, as os_error_text writes them.
inline std::string windows_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n > 0 && buffer ? std::wstring(buffer, n) : std::wstring();
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return path_from_wide(text) + " (os error " + std::to_string(code) + ")";
}
inline std::string missing_file_text() { return windows_error_text(ERROR_FILE_NOT_FOUND); }
inline std::string missing_folder_text() { return windows_error_text(ERROR_PATH_NOT_FOUND); }
inline std::string not_a_directory_text() { return windows_error_text(ERROR_DIRECTORY); }

inline FILE* open_command(const std::string& command) { return ::_popen(command.c_str(), "r"); }
inline int close_command(FILE* f) { return ::_pclose(f); }

inline std::size_t allocation_size(void* p) { return ::_msize(p); }

// Sets the time a file or folder was last written. The C runtime's call
// behind std::filesystem::last_write_time cannot open a folder on Windows.
inline void set_write_time(const std::filesystem::path& path, std::chrono::system_clock::time_point when) {
  HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open to set its time: " + utf8_of_path(path));
  // FILETIME counts 100 ns from 1601-01-01; the system clock from 1970-01-01.
  using FileTimeTicks = std::chrono::duration<long long, std::ratio<1, 10'000'000>>;
  const long long ticks =
      std::chrono::duration_cast<FileTimeTicks>(when.time_since_epoch()).count() + 116'444'736'000'000'000LL;
  FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32)};
  const BOOL ok = ::SetFileTime(h, nullptr, nullptr, &ft);
  ::CloseHandle(h);
  if (!ok) throw std::runtime_error("cannot set the time of " + utf8_of_path(path));
}

// A folder under a name Linux holds as raw bytes: ':' inside, a trailing
// dot, bytes that are not UTF-8. Windows names cannot be any of these.
inline Unsupported make_folder_named_by_bytes(const std::filesystem::path&, const std::string&) {
  return "Windows names hold no ':', end in no '.', and are UTF-16 (never bytes that are not UTF-8)";
}

// The Windows suite runs under Wine, which starts a program of the build
// machine (python3, ImageMagick, sqlite3, openssl) but cannot wait for it or
// read its output; on Windows those programs are not there at all.
inline Unsupported no_build_machine_tools() {
  return "the test runs a program of the build machine (python3, ImageMagick, sqlite3 or openssl)";
}

}  // namespace calverond::test_support
