// Test doubles for plugin tests: an application handle with a real runtime
// and run-time scope, and a responder that records its one answer.
#pragma once

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app.h"
#include "shell/dialogs_queue.h"
#include "shell/ipc.h"
#include "shell/plugin.h"

namespace calverond::shell::testing {

namespace fs = std::filesystem;

class RecordingResponder final : public Responder {
 public:
  struct Answer {
    int status = 0;
    std::string content_type;
    std::vector<std::uint8_t> body;
    std::string text() const { return std::string(body.begin(), body.end()); }
    nlohmann::json json() const { return nlohmann::json::parse(text()); }
  };
  // Blocks until the answer has come.
  Answer wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return answered_; });
    return answer_;
  }

 protected:
  void answer(int status, const char* content_type, std::vector<std::uint8_t> body) override {
    std::lock_guard lock(mu_);
    if (answered_) return;
    answer_ = {status, content_type, std::move(body)};
    answered_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool answered_ = false;
  Answer answer_;
};

class FakeApp final : public AppHandle {
 public:
  explicit FakeApp(fs::path app_data) : app_data_(std::move(app_data)) {}
  StateRegistry& states() override { return states_; }
  Runtime& runtime() override { return runtime_; }
  const ApplicationContext& context() const override { std::abort(); }
  platform::Launcher& launcher() override { std::abort(); }
  DialogProvider& dialogs() override { return dialogs_; }
  RuntimeScope& fs_scope() override { return scope_; }
  Result<fs::path> app_data_dir() const override { return app_data_; }
  Window* window(std::string_view) override { return nullptr; }
  void exit(int) override {}
  void run_on_main(std::function<void()> fn) override { fn(); }

  QueuedDialogs& queued_dialogs() { return dialogs_; }

 private:
  fs::path app_data_;
  StateRegistry states_;
  Runtime runtime_{2, 32};
  QueuedDialogs dialogs_;
  RuntimeScope scope_;
};

struct CallResult {
  bool handled = false;
  RecordingResponder::Answer answer;
  bool ok() const { return answer.status == 200; }
  nlohmann::json json() const { return answer.json(); }
  // The rejection text (a JSON string).
  std::string error() const { return answer.status == 200 ? std::string() : answer.json().get<std::string>(); }
};

// Calls a plugin command the way the shell does and waits for its answer.
inline CallResult call_plugin(Plugin& plugin, AppHandle& app, const std::string& command, Payload payload,
                              std::vector<const CommandScope*> scopes = {},
                              std::map<std::string, std::string> headers = {}) {
  auto responder = std::make_shared<RecordingResponder>();
  IpcCall ipc;
  ipc.command = "plugin:" + std::string(plugin.name()) + "|" + command;
  ipc.payload = std::move(payload);
  ipc.headers = std::move(headers);
  ipc.responder = responder;
  PluginCall call{command, ipc, app, std::move(scopes)};
  CallResult out;
  out.handled = plugin.handle(call);
  if (out.handled) out.answer = responder->wait();
  return out;
}

inline Payload json_payload(const nlohmann::json& value) {
  Payload p;
  p.kind = Payload::Kind::Json;
  p.json = value.dump();
  return p;
}

inline Payload bytes_payload(std::string_view bytes) {
  Payload p;
  p.kind = Payload::Kind::Bytes;
  p.bytes.assign(bytes.begin(), bytes.end());
  return p;
}

// A fresh temporary folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "calverond-perm-XXXXXX").string();
    path_ = mkdtemp(templ.data());
    path_ = fs::canonical(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace calverond::shell::testing
