// The path module: the folders the interface asks for ("AppData",
// "Document") and the cheap path helpers, all on "/"-separated text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/path_vars.h"
#include "shell/plugin.h"

namespace calverond::shell {

class PathPlugin final : public Plugin {
 public:
  explicit PathPlugin(PathVariables variables = PathVariables::system()) : variables_(std::move(variables)) {}
  std::string_view name() const override { return "path"; }
  // resolve_directory, join, basename, dirname, extname, is_absolute,
  // normalize, resolve.
  bool handle(PluginCall& call) override;

 private:
  PathVariables variables_;
};

namespace path_text {
// "a/./b/../c" → "a/c"; "" → "."; a trailing "/" is kept.
std::string normalize(std::string_view p);
std::string join(const std::vector<std::string>& parts);
// The segments resolved from right to left until one is absolute, on top of
// `cwd`; the result has no trailing "/".
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
std::string basename(std::string_view p, std::string_view ext = {});
std::string dirname(std::string_view p);
std::string extname(std::string_view p);
}  // namespace path_text

}  // namespace calverond::shell
