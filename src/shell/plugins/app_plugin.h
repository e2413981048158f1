// The app module: the application's version, name and identifier from the
// built-in configuration.
#pragma once

#include <string>

#include "shell/plugin.h"

namespace calverond::shell {

class AppPlugin final : public Plugin {
 public:
  AppPlugin(std::string product_name, std::string version, std::string identifier)
      : name_(std::move(product_name)), version_(std::move(version)), identifier_(std::move(identifier)) {}
  std::string_view name() const override { return "app"; }
  // version, name, identifier; the module's other granted commands are not
  // offered.
  bool handle(PluginCall& call) override;

 private:
  std::string name_, version_, identifier_;
};

}  // namespace calverond::shell
