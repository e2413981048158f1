/*
 * Runs a callable to completion on a new thread with a chosen stack size, blocking the caller
 * until it returns.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <cstring>

namespace calverond::platform {
namespace {

void* trampoline(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

Status run_on_thread(std::size_t stack_bytes, const std::string& name, std::function<void()> fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  // `fn` goes by address, not copied: the join below keeps this frame alive until the thread is
  // done.
  const int rc = pthread_create(&thread, &attr, &trampoline, &fn);
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail(std::strerror(rc));
  // Thread names are limited to 15 bytes on Linux.
  pthread_setname_np(thread, name.substr(0, 15).c_str());
  pthread_join(thread, nullptr);
  return ok_status();
}

}  // namespace calverond::platform
