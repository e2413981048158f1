// The dialog plugin: open and save pickers and simple message boxes, shown
// by the backend's DialogProvider. Whatever the user picks is admitted to
// the file-system plugin's run-time scope for the rest of the run.
#pragma once

#include "shell/plugin.h"

namespace calverond::shell {

class DialogPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "dialog"; }
  // open, save, ask, confirm, message.
  bool handle(PluginCall& call) override;
};

}  // namespace calverond::shell
