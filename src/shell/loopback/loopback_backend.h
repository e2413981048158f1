// The test host's backend: the same application served over HTTP on
// 127.0.0.1 to a browser under test. Never shipped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/application.h"

namespace calverond::shell {

struct LoopbackOptions {
  int port = 0;  // 0: any free port
  // A connection on which nothing arrives (or nothing can be sent) for this
  // long is closed, so an idle or stalled caller does not hold its thread
  // for ever. Longer than a browser's own keep-alive, which retries a
  // request on a connection the server closed meanwhile.
  std::chrono::milliseconds read_timeout{60000};
  // Connections served at once, each on its own thread; further callers
  // wait in the listener's queue until one ends.
  unsigned max_connections = 128;
};

class LoopbackBackend final : public Backend {
 public:
  explicit LoopbackBackend(LoopbackOptions options);
  ~LoopbackBackend() override;

  Result<int> run(Application& app) override;
  Window* window(std::string_view label) override;
  DialogProvider& dialogs() override;
  platform::Launcher& launcher() override;
  void run_on_main(std::function<void()> fn) override;
  void request_exit(int code) override;

  struct Impl;

 private:
  // Shared with the connection threads, which may outlive the backend
  // while the process ends.
  std::shared_ptr<Impl> impl_;
};

}  // namespace calverond::shell
