// The application window on Linux: GTK 3 with a WebKitGTK view. The page is
// served from the embedded assets at app://localhost/, IPC arrives at
// ipc://localhost/<command>.
#pragma once

#include <memory>

#include "shell/application.h"

namespace calverond::shell {

class GtkBackend final : public Backend {
 public:
  GtkBackend();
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
