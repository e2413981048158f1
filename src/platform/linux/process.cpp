/*
 * Lets one thread wait for SIGTERM or SIGINT, or for standard input to end, and ends the process
 * at once. take_termination_signals must run before other threads start, since they inherit its
 * mask, and before the wait, since sigwait needs the signals blocked.
 */
#include "platform/process.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace calverond::platform {
namespace {

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void take_termination_signals() {
  sigset_t set = termination_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Writing to a closed pipe then fails with EPIPE instead of killing the process.
  signal(SIGPIPE, SIG_IGN);
}

void wait_for_termination_signal() {
  sigset_t set = termination_set();
  int sig = 0;
  while (sigwait(&set, &sig) != 0) {
  }
}

void wait_for_stdin_end() {
  char buf[256];
  for (;;) {
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
  }
}

void end_process_now(int code) {
  // _exit skips exit handlers and static destructors and flushes no stdio buffers, so that is done
  // first.
  std::fflush(nullptr);
  ::_exit(code);
}

}  // namespace calverond::platform
