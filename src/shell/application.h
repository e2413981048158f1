// The shell's application: assembled by Builder, run by a backend (the GTK
// window or the loopback test host). Routes every IPC call: "plugin:" names
// through the authority to a plugin, everything else to the command handler.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/context.h"
#include "shell/ipc.h"
#include "shell/plugin.h"

namespace calverond::shell {

class Application;

// The application's own command handler: true when it took the call (and
// answered it, or handed it to a task that will); false when it does not know
// the name and has answered nothing.
using CommandHandler = std::function<bool(IpcCall& call, AppHandle& app)>;
using SetupHook = std::function<void(AppHandle& app)>;
// Run once when the event loop has ended, before the process waits for the
// runtime's running work: tells long work (a recognition, a request to a
// server) to stop early. Runs on the event-loop thread; new work is already
// refused.
using ExitHook = std::function<void(AppHandle& app)>;

// What a backend provides to the application.
class Backend {
 public:
  virtual ~Backend() = default;
  // Creates the windows of the configuration, calls app.on_ready() on the
  // event-loop thread before any IPC call is handled, then serves until the
  // application exits. Answers the exit code, or the error that stopped it.
  // A failure to create the window is reported as "Failed to setup app: {}".
  virtual Result<int> run(Application& app) = 0;
  virtual Window* window(std::string_view label) = 0;
  virtual DialogProvider& dialogs() = 0;
  virtual platform::Launcher& launcher() = 0;
  virtual void run_on_main(std::function<void()> fn) = 0;
  virtual void request_exit(int code) = 0;
};

class Application final : public AppHandle {
 public:
  Application(ApplicationContext context, Backend& backend);

  // AppHandle
  StateRegistry& states() override { return *states_; }
  Runtime& runtime() override { return *runtime_; }
  const ApplicationContext& context() const override { return context_; }
  platform::Launcher& launcher() override { return backend_.launcher(); }
  DialogProvider& dialogs() override { return backend_.dialogs(); }
  RuntimeScope& fs_scope() override { return *fs_scope_; }
  Result<std::filesystem::path> app_data_dir() const override;
  Window* window(std::string_view label) override { return backend_.window(label); }
  void exit(int code) override { backend_.request_exit(code); }
  void run_on_main(std::function<void()> fn) override { backend_.run_on_main(std::move(fn)); }

  // Called by the backend on the event-loop thread.
  void on_ready();
  void handle_ipc(IpcCall call);

  // After the event loop has ended: refuses new work, runs the exit hooks
  // and waits at most `grace` for the work still running. True when none is
  // left (the process may then end normally).
  bool finish_work(std::chrono::milliseconds grace);

 private:
  friend class Builder;
  ApplicationContext context_;
  Backend& backend_;
  std::shared_ptr<StateRegistry> states_ = std::make_shared<StateRegistry>();
  std::shared_ptr<Runtime> runtime_;
  std::shared_ptr<RuntimeScope> fs_scope_ = std::make_shared<RuntimeScope>();
  std::vector<std::unique_ptr<Plugin>> plugins_;
  CommandHandler handler_;
  SetupHook setup_;
  std::vector<ExitHook> exit_hooks_;
};

class Builder {
 public:
  template <typename T>
  Builder& manage(std::shared_ptr<T> state) {
    states_->manage<T>(std::move(state));
    return *this;
  }
  Builder& plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
  }
  Builder& invoke_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
  }
  Builder& setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
  }
  Builder& on_exit(ExitHook hook) {
    exit_hooks_.push_back(std::move(hook));
    return *this;
  }
  // Builds the application from the context, runs the backend's loop, then
  // lets the running work finish (Application::finish_work).
  Result<int> run(ApplicationContext context, Backend& backend);
  // After run: false when work still ran at the end of the grace, so the
  // process must end without running its static destructors (a library
  // torn down under a thread still inside it crashes the exit).
  bool work_finished() const { return work_finished_; }

  // How long the end of the application waits for running work. Work is
  // told to stop first, so only what cannot be interrupted is waited for:
  // the build of the OCR engine (seconds), a SQL batch (its transaction
  // commits), a file being written.
  static constexpr std::chrono::seconds kFinishGrace{60};

 private:
  std::shared_ptr<StateRegistry> states_ = std::make_shared<StateRegistry>();
  std::vector<std::unique_ptr<Plugin>> plugins_;
  CommandHandler handler_;
  SetupHook setup_;
  std::vector<ExitHook> exit_hooks_;
  bool work_finished_ = true;
};

}  // namespace calverond::shell
