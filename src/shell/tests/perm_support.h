// Helpers for plugin tests: the shared application double with a data folder,
// a plugin call that waits for its answer, payloads and a temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/tests/fake_app.h"
#include "os_test_support.h"
#include "shell/ipc.h"
#include "shell/plugin.h"

namespace calverond::shell::testing {

namespace fs = std::filesystem;

// The shared application double with a data folder and room for many
// blocking tasks at once.
class FakeApp : public lib::testing::FakeApp {
 public:
  explicit FakeApp(fs::path app_data)
      : lib::testing::FakeApp(lib::testing::FakeAppOptions().app_data(std::move(app_data)).runtime(2, 32)) {}
};

struct CallResult {
  bool handled = false;
  lib::testing::Captured answer;
  bool ok() const { return answer.status == 200; }
  nlohmann::json json() const { return answer.json(); }
  // The rejection text (a JSON string).
  std::string error() const { return answer.status == 200 ? std::string() : answer.json().get<std::string>(); }
};

// Calls a plugin command the way the shell does and waits for its answer.
inline CallResult call_plugin(Plugin& plugin, AppHandle& app, const std::string& command, Payload payload,
                              std::vector<const CommandScope*> scopes = {},
                              std::map<std::string, std::string> headers = {}) {
  auto responder = std::make_shared<lib::testing::CapturingResponder>();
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
  TempDir() { path_ = fs::canonical(calverond::test_support::make_temp_dir("calverond-perm")); }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace calverond::shell::testing
