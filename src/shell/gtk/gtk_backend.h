// The application window on Linux: GTK 3 with a WebKitGTK view. The page is
// served from the embedded assets at app://localhost/, IPC arrives at
// ipc://localhost/<command>.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/application.h"

namespace calverond::shell {

struct GtkBackendOptions {
  // Test builds only: a script body run in the page (as an async function)
  // once it has reached the host; its result or error is handed to
  // `on_probe_result`, then the application ends.
  std::string probe_script;
  std::function<void(const std::string&)> on_probe_result;
};

class GtkBackend final : public Backend {
 public:
  explicit GtkBackend(GtkBackendOptions options = {});
  ~GtkBackend() override;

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
