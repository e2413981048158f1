// The file-system plugin: the file operations the interface uses, each path
// checked against the command scopes of its grant and the run-time scope.
#pragma once

#include "shell/path_vars.h"
#include "shell/plugin.h"

namespace calverond::shell {

class FsPlugin final : public Plugin {
 public:
  // `variables` resolves the path variables of scope patterns and base folders.
  explicit FsPlugin(PathVariables variables = PathVariables::system()) : variables_(std::move(variables)) {}
  std::string_view name() const override { return "fs"; }
  // exists, mkdir, read_dir, read_file, read_text_file, stat, write_file,
  // write_text_file, rename, remove; the work runs on the blocking pool.
  bool handle(PluginCall& call) override;

 private:
  PathVariables variables_;
};

}  // namespace calverond::shell
