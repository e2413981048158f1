// The test host's backend: the same application served over HTTP on
// 127.0.0.1 to a browser under test. Never shipped.
#pragma once

#include <atomic>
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
  std::unique_ptr<Impl> impl_;
};

}  // namespace calverond::shell
