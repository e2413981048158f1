// The path variables of file-system scope patterns ("$APPDATA/**") and the
// base-folder names by which the interface names the same folders
// ("AppData"). Where each folder lies is the platform's answer.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace calverond::shell {

struct VariableFolder {
  bool is_variable = false;                     // one of the 23 variables, byte for byte
  std::optional<std::filesystem::path> folder;  // nothing when the system names no folder
};

class PathVariables {
 public:
  // Folder of a known variable ("$APPDATA"), or nothing.
  using Lookup = std::function<std::optional<std::filesystem::path>(std::string_view variable)>;

  // Asks the platform on every call, so a changed environment is seen at once.
  static PathVariables system();
  explicit PathVariables(Lookup lookup) : lookup_(std::move(lookup)) {}

  // "$APPDATA" → its folder. A text that is not one of the variables (a
  // lower-case "$appdata", "$LOG") is no variable.
  VariableFolder resolve(std::string_view variable) const;

  static bool is_variable(std::string_view text);

 private:
  Lookup lookup_;
};

// "AppData" → "$APPDATA", "Document" → "$DOCUMENT", "Data" → "$DATA", …;
// nothing for an unknown name.
std::optional<std::string_view> variable_of_base_dir(std::string_view name);

}  // namespace calverond::shell
