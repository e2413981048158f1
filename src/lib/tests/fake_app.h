// A minimal AppHandle for tests of the dispatcher without a backend.
#pragma once

#include "ollama/ollama_state.h"
#include "shared_dir.h"
#include "shell/app.h"
#include "shell/dialogs_queue.h"

namespace calverond::lib::testing {

class FakeApp final : public shell::AppHandle {
 public:
  FakeApp() {
    states_.manage(std::make_shared<ollama::OllamaState>());
    states_.manage(std::make_shared<SharedDirState>());
  }
  shell::StateRegistry& states() override { return states_; }
  shell::Runtime& runtime() override { return runtime_; }
  const shell::ApplicationContext& context() const override { std::abort(); }
  platform::Launcher& launcher() override { return platform::system_launcher(); }
  shell::DialogProvider& dialogs() override { return dialogs_; }
  shell::RuntimeScope& fs_scope() override { return scope_; }
  Result<std::filesystem::path> app_data_dir() const override { return fail("no folder in tests"); }
  shell::Window* window(std::string_view) override { return nullptr; }
  void exit(int) override {}
  void run_on_main(std::function<void()> fn) override { fn(); }

 private:
  shell::StateRegistry states_;
  shell::Runtime runtime_{1, 2};
  shell::QueuedDialogs dialogs_;
  shell::RuntimeScope scope_;
};

}  // namespace calverond::lib::testing
