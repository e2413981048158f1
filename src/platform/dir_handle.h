// Folders and files reached through open handles, one level at a time.
//
// Checking a path and then opening it lets a link swapped in between be
// followed. Here every step opens a name relative to an already opened
// folder, and every check looks at the opened handle, so what is read is
// what was checked. Handles close themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace calverond::platform {

// Why an operation failed, as far as callers need to tell cases apart.
enum class OsFailureKind {
  not_found,      // the name (or a folder on the way) does not exist
  not_directory,  // a folder was wanted and something else is there
  is_link,        // a symbolic link where links are not followed
  other,
};

struct OsFailure {
  OsFailureKind kind = OsFailureKind::other;
  // The operating system's description ("No such file or directory (os error 2)").
  std::string text;
};

// A value or an OsFailure.
template <typename T>
class [[nodiscard]] OsResult {
 public:
  OsResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  OsResult(OsFailure failure) : v_(std::in_place_index<1>, std::move(failure)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const OsFailure& failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, OsFailure> v_;
};

enum class EntryType { directory, regular, link, other };

class FileHandle {
 public:
  FileHandle() = default;
  // `fd` is the system's handle: a file descriptor, or a Windows HANDLE.
  explicit FileHandle(std::intptr_t fd) : fd_(fd) {}
  FileHandle(FileHandle&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& o) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  // What the opened handle is (never `link`: links are not opened).
  OsResult<EntryType> type() const;
  // Reads from the current position until the end or until `max_bytes` have
  // been read, whichever comes first; never holds more than `max_bytes`.
  OsResult<std::vector<std::uint8_t>> read_at_most(std::uint64_t max_bytes);
  // The same, into a text (its bytes unchecked), for callers that keep text.
  OsResult<std::string> read_text_at_most(std::uint64_t max_bytes);

 private:
  std::intptr_t fd_ = -1;
};

class DirHandle {
 public:
  enum class Access {
    walk,  // open names below it and look at them
    list,  // also enumerate its entries
  };

  DirHandle() = default;
  DirHandle(DirHandle&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  DirHandle& operator=(DirHandle&& o) noexcept;
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  ~DirHandle();

  // Opens a folder by its path; links on the way and at the end are
  // followed (the path is the user's own choice).
  static OsResult<DirHandle> open(const std::filesystem::path& path, Access access);

  // Opens the folder `name` (one plain name) inside this one, following a
  // link at the end.
  OsResult<DirHandle> open_dir(std::string_view name, Access access) const;
  // Opens the folder `name` inside this one without following a link: a
  // link fails with is_link, anything not a folder with not_directory. The
  // check is made on the opened handle. Walk access only.
  OsResult<DirHandle> open_dir_no_follow(std::string_view name) const;
  // The folder that really contains this one (its "..").
  OsResult<DirHandle> open_parent() const;
  // Opens the file `name` inside this one for reading without following a
  // link (is_link) and without blocking on a pipe or device.
  OsResult<FileHandle> open_file_no_follow(std::string_view name) const;

  // Both handles name the same folder on the same file system.
  bool same_folder(const DirHandle& other) const;
  // The type of the entry `name`: with follow_links the type of what a link
  // points to (not_found for a dangling link), else `link` for a link.
  OsResult<EntryType> entry_type(std::string_view name, bool follow_links) const;
  // The names of the entries in the order the system gives them, without
  // "." and "..".
  OsResult<std::vector<std::string>> entry_names() const;

 private:
  explicit DirHandle(std::intptr_t fd) : fd_(fd) {}
  std::intptr_t fd_ = -1;
};

}  // namespace calverond::platform
