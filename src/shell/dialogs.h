// Native open and save dialogs, as the backend provides them. The window
// shows GTK file choosers; the test host answers from a queue.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace calverond::shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct OpenDialogOptions {
  bool directory = false;
  bool multiple = false;
  bool recursive = false;
  std::string title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
};

struct SaveDialogOptions {
  std::string title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
};

using Picked = std::optional<std::vector<std::filesystem::path>>;  // nothing when cancelled

class DialogProvider {
 public:
  virtual ~DialogProvider() = default;
  // Called on the event-loop thread; `done` may run later, on that thread.
  virtual void open(const OpenDialogOptions& options, std::function<void(Picked)> done) = 0;
  virtual void save(const SaveDialogOptions& options,
                    std::function<void(std::optional<std::filesystem::path>)> done) = 0;
  // Simple message boxes; `done` gets whether the user confirmed.
  virtual void message(const std::string& title, const std::string& text, bool ask, std::function<void(bool)> done) = 0;
};

}  // namespace calverond::shell
