#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"

namespace calverond::platform {
namespace fs = std::filesystem;

namespace {

bool write_all(int fd, std::string_view content) {
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    // Large writes are cut into pieces the kernel accepts in one call.
    ssize_t n = ::write(fd, p, left < (size_t{1} << 30) ? left : (size_t{1} << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Makes the rename durable. Some file systems refuse fsync on a folder
// (EINVAL); the file itself is already complete then, so this stays silent.
void sync_folder(const fs::path& folder) {
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

}  // namespace

fs::path atomic_temp_path(const fs::path& target) {
  fs::path temp = target;
  temp += ".tmp";
  return temp;
}

std::optional<AtomicWriteError> write_file_atomically(const fs::path& target, std::string_view content) {
  const fs::path temp = atomic_temp_path(target);
  auto fail_write = [&](int err) {
    ::unlink(temp.c_str());
    return AtomicWriteError{AtomicWriteStage::write, os_error_text(err)};
  };

  int fd;
  do {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail_write(errno);
  if (!write_all(fd, content) || ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return fail_write(err);
  }
  if (::close(fd) != 0 && errno != EINTR) return fail_write(errno);

  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return AtomicWriteError{AtomicWriteStage::replace, os_error_text(err)};
  }
  sync_folder(target.parent_path());
  return std::nullopt;
}

}  // namespace calverond::platform
