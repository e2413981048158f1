// Test doubles for code that talks to the running application: an AppHandle
// without a window or backend, a responder that records its one answer, and
// a way to send one call through the dispatcher as the page does.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/command.h"
#include "shell/app.h"
#include "shell/dialogs_queue.h"
#include "shell/ipc.h"

namespace calverond::lib::testing {

class FakeAppOptions {
 public:
  // Without a folder, app_data_dir() fails as it does when none can be found.
  FakeAppOptions& app_data(std::filesystem::path folder) {
    app_data_ = std::move(folder);
    return *this;
  }
  // Without a launcher, opening anything ends the test run: tests never reach
  // the desktop.
  FakeAppOptions& launcher(platform::Launcher& launcher) {
    launcher_ = &launcher;
    return *this;
  }
  // The task runtime's pool sizes; one worker and two blocking threads unless set.
  FakeAppOptions& runtime(unsigned workers, unsigned max_blocking) {
    workers_ = workers;
    max_blocking_ = max_blocking;
    return *this;
  }

 private:
  friend class FakeApp;
  std::optional<std::filesystem::path> app_data_;
  platform::Launcher* launcher_ = nullptr;
  unsigned workers_ = 1;
  unsigned max_blocking_ = 2;
};

// A real runtime, run-time scope and queued dialogs; the states the test
// registers and nothing else.
class FakeApp : public shell::AppHandle {
 public:
  explicit FakeApp(FakeAppOptions options = {})
      : app_data_(std::move(options.app_data_)),
        launcher_(options.launcher_),
        runtime_(options.workers_, options.max_blocking_) {}
  template <typename... State>
  explicit FakeApp(FakeAppOptions options, std::shared_ptr<State>... states) : FakeApp(std::move(options)) {
    (states_.manage(std::move(states)), ...);
  }

  shell::StateRegistry& states() override { return states_; }
  shell::Runtime& runtime() override { return runtime_; }
  const shell::ApplicationContext& context() const override { std::abort(); }
  platform::Launcher& launcher() override {
    if (!launcher_) std::abort();
    return *launcher_;
  }
  shell::DialogProvider& dialogs() override { return dialogs_; }
  shell::RuntimeScope& fs_scope() override { return scope_; }
  Result<std::filesystem::path> app_data_dir() const override {
    if (!app_data_) return fail("no folder in tests");
    return *app_data_;
  }
  shell::Window* window(std::string_view) override { return nullptr; }
  void exit(int) override {}
  void run_on_main(std::function<void()> fn) override { fn(); }

  shell::QueuedDialogs& queued_dialogs() { return dialogs_; }

 private:
  std::optional<std::filesystem::path> app_data_;
  platform::Launcher* launcher_;
  shell::StateRegistry states_;
  shell::Runtime runtime_;
  shell::QueuedDialogs dialogs_;
  shell::RuntimeScope scope_;
};

// One answer as the page receives it.
struct Captured {
  int status = 0;
  std::string content_type;
  std::string body;
  const std::string& text() const { return body; }
  nlohmann::json json() const { return nlohmann::json::parse(body); }
};

// Keeps the first answer, as the page does, from whichever thread it comes.
class CapturingResponder final : public shell::Responder {
 public:
  // Blocks until the answer has come.
  Captured wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return seen_.has_value(); });
    return *seen_;
  }
  // The answer, or nothing when none came within `limit`: a lost answer then
  // fails the test instead of hanging it.
  std::optional<Captured> wait_for(std::chrono::seconds limit) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, limit, [&] { return seen_.has_value(); });
    return seen_;
  }
  // The answer if it has already come.
  std::optional<Captured> received() const {
    std::lock_guard lock(mu_);
    return seen_;
  }

 protected:
  void answer(int status, const char* content_type, shell::Body body) override {
    std::lock_guard lock(mu_);
    if (!seen_) seen_ = Captured{status, content_type ? content_type : "", std::string(body.view())};
    cv_.notify_all();
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::optional<Captured> seen_;
};

// Sends `command` with the JSON payload through the dispatcher; the answer
// reaches the returned responder, later for commands that run as tasks.
inline std::shared_ptr<CapturingResponder> send(shell::AppHandle& app, const std::string& command,
                                                const std::string& json) {
  auto responder = std::make_shared<CapturingResponder>();
  shell::IpcCall call;
  call.command = command;
  call.payload.json = json;
  call.responder = responder;
  EXPECT_TRUE(dispatch_command(call, app)) << command;
  return responder;
}

// For a command answered before the dispatcher returns: that answer, or
// status 0 and nothing when none came by then.
inline Captured send_sync(shell::AppHandle& app, const std::string& command, const std::string& json) {
  return send(app, command, json)->received().value_or(Captured{});
}

}  // namespace calverond::lib::testing
