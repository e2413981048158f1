// Makes every write beyond a size fail with EFBIG ("File too large") for the
// life of the object: a write failure in the middle of a file, without a
// full disk or a special device planted where the writer must not look.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace calverond::platform::testing {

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

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

}  // namespace calverond::platform::testing
