// The running application as commands and plugins see it: managed states,
// the task runtime, folders, the window, and the way out.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "common/result.h"
#include "platform/launcher.h"
#include "shell/dialogs.h"
#include "shell/fs_scope.h"
#include "shell/runtime.h"
#include "shell/state.h"

namespace calverond::shell {

struct ApplicationContext;

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string_view label() const = 0;
  virtual Status set_size(double width, double height) = 0;  // logical pixels
  virtual Status center() = 0;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual StateRegistry& states() = 0;
  virtual Runtime& runtime() = 0;
  virtual const ApplicationContext& context() const = 0;
  virtual platform::Launcher& launcher() = 0;
  virtual DialogProvider& dialogs() = 0;
  virtual RuntimeScope& fs_scope() = 0;
  // $XDG_DATA_HOME/com.obrivan.calverond
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
  // The window with that label, or nothing.
  virtual Window* window(std::string_view label) = 0;
  // Asks the event loop to end the application with `code` once the current
  // call has returned.
  virtual void exit(int code) = 0;
  // Runs `fn` on the event-loop thread.
  virtual void run_on_main(std::function<void()> fn) = 0;
};

}  // namespace calverond::shell
