/*
 * Opens folders and files as descriptors and reaches each entry by a single name relative to an
 * open folder, so a folder that is renamed or moved later is still the one worked on. A DirHandle
 * is the starting point: it opens subfolders, its parent or a FileHandle, whose contents are then
 * read up to a limit. Both types own their descriptor, with -1 for none, and close it when
 * destroyed. Failed system calls come back as an OsFailure carrying a kind and the system's text.
 */
#include "platform/dir_handle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/os_error.h"

namespace calverond::platform {

namespace {

OsFailure failure_from_errno(int err) {
  OsFailureKind kind = OsFailureKind::other;
  // Only these three codes get a kind of their own; ELOOP counts as a link because an open with
  // O_NOFOLLOW gives it when the name is one.
  if (err == ENOENT)
    kind = OsFailureKind::not_found;
  else if (err == ENOTDIR)
    kind = OsFailureKind::not_directory;
  else if (err == ELOOP)
    kind = OsFailureKind::is_link;
  return OsFailure{kind, os_error_text(err)};
}

OsFailure failure(OsFailureKind kind, int err) { return OsFailure{kind, os_error_text(err)}; }

// One plain name: not empty, no "/", not "." or "..", no NUL.
bool plain_name(std::string_view name) {
  // The system call takes a C string, so a name such as "a\0b" would reach it as "a"; a "/" would
  // let one name walk through several folders.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

EntryType type_of(mode_t mode) {
  if (S_ISDIR(mode)) return EntryType::directory;
  if (S_ISREG(mode)) return EntryType::regular;
  if (S_ISLNK(mode)) return EntryType::link;
  return EntryType::other;
}

int open_flags(DirHandle::Access access) {
  // An O_PATH descriptor needs no read permission on the folder and serves as a base for further
  // lookups, but its entries cannot be listed through it. O_DIRECTORY makes anything else fail
  // with ENOTDIR.
  return O_DIRECTORY | O_CLOEXEC | (access == DirHandle::Access::list ? O_RDONLY : O_PATH);
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    // The source is left at -1, so its destructor does not close the descriptor that now belongs
    // here.
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

OsResult<EntryType> FileHandle::type() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return failure_from_errno(errno);
  return type_of(st.st_mode);
}

namespace {

template <typename Buffer>
OsResult<Buffer> read_up_to(int fd, std::uint64_t max_bytes) {
  Buffer out;
  // Grow as data arrives rather than trusting the size the file claims: a
  // file may grow or shrink while it is read.
  const size_t chunk = 1 << 16;
  // With max_bytes at 100000 the first pass asks for 65536 bytes and, if all arrive, the second
  // for 34464. Reaching the limit is not an error, and the result does not tell whether more data
  // followed. A limit of 0 gives an empty buffer without a read.
  while (out.size() < max_bytes) {
    size_t want = static_cast<size_t>(std::min<std::uint64_t>(chunk, max_bytes - out.size()));
    size_t old = out.size();
    out.resize(old + want);
    ssize_t n = ::read(fd, out.data() + old, want);
    if (n < 0) {
      // Drops the unfilled space first, so that a retry after a signal starts again from the true
      // end of the data.
      out.resize(old);
      if (errno == EINTR) continue;
      return failure_from_errno(errno);
    }
    // A read may bring less than was asked for; at the end of the file n is 0 and the whole added
    // part goes away.
    out.resize(old + static_cast<size_t>(n));
    if (n == 0) break;
  }
  return out;
}

}  // namespace

OsResult<std::vector<std::uint8_t>> FileHandle::read_at_most(std::uint64_t max_bytes) {
  return read_up_to<std::vector<std::uint8_t>>(fd_, max_bytes);
}

OsResult<std::string> FileHandle::read_text_at_most(std::uint64_t max_bytes) {
  return read_up_to<std::string>(fd_, max_bytes);
}

DirHandle& DirHandle::operator=(DirHandle&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

DirHandle::~DirHandle() {
  if (fd_ >= 0) ::close(fd_);
}

OsResult<DirHandle> DirHandle::open(const std::filesystem::path& path, Access access) {
  int fd = ::open(path.c_str(), open_flags(access));
  if (fd < 0) return failure_from_errno(errno);
  return DirHandle(fd);
}

// Unlike open_dir_no_follow, this follows a link to a folder.
OsResult<DirHandle> DirHandle::open_dir(std::string_view name, Access access) const {
  if (!plain_name(name)) return failure(OsFailureKind::other, EINVAL);
  std::string n(name);
  int fd = ::openat(fd_, n.c_str(), open_flags(access));
  if (fd < 0) return failure_from_errno(errno);
  return DirHandle(fd);
}

OsResult<DirHandle> DirHandle::open_dir_no_follow(std::string_view name) const {
  if (!plain_name(name)) return failure(OsFailureKind::other, EINVAL);
  std::string n(name);
  // O_PATH with O_NOFOLLOW opens a link itself instead of failing, so the
  // handle tells what the entry was when it was opened.
  int fd = ::openat(fd_, n.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return failure_from_errno(errno);
  // Takes ownership before the checks, so each early return below closes the descriptor.
  DirHandle handle(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return failure_from_errno(errno);
  if (S_ISLNK(st.st_mode)) return failure(OsFailureKind::is_link, ELOOP);
  // The kind is checked here and not with O_DIRECTORY in the open, which would refuse a link with
  // ENOTDIR and hide that it was one.
  if (!S_ISDIR(st.st_mode)) return failure(OsFailureKind::not_directory, ENOTDIR);
  return handle;
}

OsResult<DirHandle> DirHandle::open_parent() const {
  // plain_name refuses "..", so going up has its own method. In the root folder ".." is the root
  // again, which same_folder can detect.
  int fd = ::openat(fd_, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure_from_errno(errno);
  return DirHandle(fd);
}

OsResult<FileHandle> DirHandle::open_file_no_follow(std::string_view name) const {
  if (!plain_name(name)) return failure(OsFailureKind::other, EINVAL);
  std::string n(name);
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling one. A folder opens here too, so type() has to
  // tell what was opened.
  int fd = ::openat(fd_, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failure_from_errno(errno);  // a link at the end gives ELOOP
  return FileHandle(fd);
}

bool DirHandle::same_folder(const DirHandle& other) const {
  struct stat a, b;
  if (::fstat(fd_, &a) != 0 || ::fstat(other.fd_, &b) != 0) return false;
  // Inode numbers are unique only within one file system, so the device must match as well. A
  // failed fstat above counts as "not the same".
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

OsResult<EntryType> DirHandle::entry_type(std::string_view name, bool follow_links) const {
  if (!plain_name(name)) return failure(OsFailureKind::other, EINVAL);
  std::string n(name);
  struct stat st;
  // For a link whose target is gone, following gives not_found, while not following gives
  // EntryType::link.
  if (::fstatat(fd_, n.c_str(), &st, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return failure_from_errno(errno);
  return type_of(st.st_mode);
}

OsResult<std::vector<std::string>> DirHandle::entry_names() const {
  // Opens the folder afresh, because the handle may be O_PATH and because a new descriptor has its
  // own read position, so each call lists from the start.
  int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure_from_errno(errno);
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    // Saved before close(), which may overwrite errno. On success the descriptor belongs to `dir`,
    // and closedir() closes it.
    int err = errno;
    ::close(fd);
    return failure_from_errno(err);
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on error; only an errno that was cleared beforehand
    // tells the two apart.
    errno = 0;
    dirent* e = ::readdir(dir);
    if (!e) break;
    std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    names.emplace_back(n);
  }
  int err = errno;
  ::closedir(dir);
  // An error midway discards the names gathered so far, so a partial list is never returned as
  // complete.
  if (err != 0) return failure_from_errno(err);
  return names;
}

}  // namespace calverond::platform
