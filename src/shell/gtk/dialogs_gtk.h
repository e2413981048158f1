// Open and save pickers and message boxes of the application window, as GTK
// native file choosers (the desktop portal where one runs) and GTK message
// dialogs, all modal to the window.
#pragma once

#include <gtk/gtk.h>

#include "shell/dialogs.h"

namespace calverond::shell {

class GtkDialogs final : public DialogProvider {
 public:
  // `parent` must outlive every dialog it shows.
  explicit GtkDialogs(GtkWindow* parent) : parent_(parent) {}

  void open(const OpenDialogOptions& options, std::function<void(Picked)> done) override;
  void save(const SaveDialogOptions& options, std::function<void(std::optional<std::filesystem::path>)> done) override;
  void message(const std::string& title, const std::string& text, bool ask, std::function<void(bool)> done) override;

 private:
  GtkWindow* parent_;
};

}  // namespace calverond::shell
