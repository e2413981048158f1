#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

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

namespace {

// "<target>.<8 random hex digits>.tmp".
fs::path random_temp_path(const fs::path& target) {
  std::uint32_t r = 0;
  if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
    // Never short of entropy after boot; the clock still varies the name,
    // and O_EXCL keeps a clash harmless.
    r = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", r);
  fs::path temp = target;
  temp += suffix;
  return temp;
}

// Creates a new temporary file beside the target; never opens an existing
// file or follows a link.
int create_temp(const fs::path& target, fs::path& temp) {
  constexpr int kAttempts = 16;
  int fd = -1;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temp = random_temp_path(target);
    do {
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return fd;
}

}  // namespace

std::optional<AtomicWriteError> write_file_atomically(const fs::path& target, std::string_view content) {
  fs::path temp;
  const int fd = create_temp(target, temp);
  if (fd < 0) return AtomicWriteError{AtomicWriteStage::write, os_error_text(errno)};
  auto fail_write = [&](int err) {
    ::unlink(temp.c_str());
    return AtomicWriteError{AtomicWriteStage::write, os_error_text(err)};
  };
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
