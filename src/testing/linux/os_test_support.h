// What native tests need from the operating system, in one form for every
// system: the Windows build has its own file of the same name. A helper
// that a system cannot offer answers why, and the test skips with that text.
#pragma once

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace calverond::test_support {

// Why a helper cannot serve here; nothing when it can.
using Unsupported = std::optional<std::string>;

// A new empty folder under the system's temporary folder.
inline std::filesystem::path make_temp_dir(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

inline void set_env(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
inline void unset_env(const char* name) { ::unsetenv(name); }

// The local time zone by its tz name, for the rest of the process.
inline Unsupported set_time_zone(const char* tz) {
  ::setenv("TZ", tz, 1);
  return std::nullopt;
}

// A symbolic link at `link` to `target` (a file's or a folder's).
inline Unsupported make_link(const std::filesystem::path& target, const std::filesystem::path& link,
                             bool to_folder = false) {
  std::error_code ec;
  if (to_folder)
    std::filesystem::create_directory_symlink(target, link, ec);
  else
    std::filesystem::create_symlink(target, link, ec);
  if (ec) throw std::runtime_error("symlink: " + ec.message());
  return std::nullopt;
}

// A named pipe standing in a folder.
inline Unsupported make_fifo(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  return std::nullopt;
}

// Makes every write beyond a size fail with EFBIG ("File too large") for the
// life of the object: a write failure in the middle of a file, without a
// full disk or a special device planted where the writer must not look.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The kernel's default answer to an oversized write is SIGXFSZ, which
    // ends the process; ignored, the write fails with EFBIG instead.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  static Unsupported unsupported() { return std::nullopt; }
  // The text the system gives for the refused write.
  static constexpr const char* kRefusal = "File too large (os error 27)";

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

// File-system checks as an ordinary user for the life of the object, so a
// read-only folder refuses writes even when the tests run as root.
class Unprivileged {
 public:
  Unprivileged() {
    if (::geteuid() == 0) {
      // Group too: the test's folders belong to group root.
      ::setfsgid(65534);
      ::setfsuid(65534);
      switched_ = true;
    }
  }
  ~Unprivileged() {
    if (switched_) {
      ::setfsuid(0);
      ::setfsgid(0);
    }
  }
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;
  static Unsupported unsupported() { return std::nullopt; }

 private:
  bool switched_ = false;
};

// Points the per-user folders (the default shared folder's among them) at
// `home` for the rest of the process.
inline Unsupported point_home_at(const std::filesystem::path& home) {
  set_env("HOME", home.string());
  set_env("XDG_DATA_HOME", (home / "data").string());
  return std::nullopt;
}

// Whether the desktop's URL handler is looked up on PATH (xdg-open).
// Sets the time a file or folder was last written.
inline void set_write_time(const std::filesystem::path& path, std::chrono::system_clock::time_point when) {
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
}

// A folder under a name Linux holds as raw bytes: ':' inside, a trailing
// dot, bytes that are not UTF-8.
inline Unsupported make_folder_named_by_bytes(const std::filesystem::path& parent, const std::string& name) {
  std::filesystem::create_directories(parent / name);
  return std::nullopt;
}

inline Unsupported launcher_uses_search_path() { return std::nullopt; }

// The system's texts (os_error_text) for a missing file, a missing folder on
// the way to a name, and a file where a folder was wanted.
inline std::string missing_file_text() { return "No such file or directory (os error 2)"; }
inline std::string missing_folder_text() { return "No such file or directory (os error 2)"; }
inline std::string not_a_directory_text() { return "Not a directory (os error 20)"; }

// The bytes a malloc block really holds (for counting the live heap).
inline std::size_t allocation_size(void* p) { return ::malloc_usable_size(p); }

// A shell command's output, read as it runs.
inline FILE* open_command(const std::string& command) { return ::popen(command.c_str(), "r"); }
inline int close_command(FILE* f) { return ::pclose(f); }

// Programs of the build machine (python3, ImageMagick, sqlite3, openssl)
// that some tests run as independent readers or to make fixtures.
inline Unsupported no_build_machine_tools() { return std::nullopt; }

}  // namespace calverond::test_support
