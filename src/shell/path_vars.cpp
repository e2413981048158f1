/*
 * Maps base-folder names to path variables and those variables to folders, by exact text
 * comparison against two fixed tables. A base-folder name takes two steps: variable_of_base_dir
 * turns it into a variable, which resolve can then look up through the function given at
 * construction. The tables have to agree, since resolve refuses a variable that the first one
 * lacks.
 */
#include "shell/path_vars.h"

#include <array>

#include "platform/base_folders.h"

namespace calverond::shell {

namespace {

// The size has to match the entries: a slot left over would hold an empty text, and is_variable
// would then accept "".
constexpr std::array<std::string_view, 23> kVariables = {
    "$APPCACHE", "$APPCONFIG", "$APPDATA",  "$APPLOCALDATA", "$APPLOG", "$AUDIO",    "$CACHE", "$CONFIG",
    "$DATA",     "$DESKTOP",   "$DOCUMENT", "$DOWNLOAD",     "$EXE",    "$FONT",     "$HOME",  "$LOCALDATA",
    "$PICTURE",  "$PUBLIC",    "$RESOURCE", "$RUNTIME",      "$TEMP",   "$TEMPLATE", "$VIDEO"};

struct BaseDirName {
  std::string_view name;
  std::string_view variable;
};

constexpr BaseDirName kBaseDirs[] = {
    {"Audio", "$AUDIO"},         {"Cache", "$CACHE"},         {"Config", "$CONFIG"},
    {"Data", "$DATA"},           {"LocalData", "$LOCALDATA"}, {"Document", "$DOCUMENT"},
    {"Download", "$DOWNLOAD"},   {"Picture", "$PICTURE"},     {"Public", "$PUBLIC"},
    {"Video", "$VIDEO"},         {"Resource", "$RESOURCE"},   {"Temp", "$TEMP"},
    {"AppConfig", "$APPCONFIG"}, {"AppData", "$APPDATA"},     {"AppLocalData", "$APPLOCALDATA"},
    {"AppCache", "$APPCACHE"},   {"AppLog", "$APPLOG"},       {"Desktop", "$DESKTOP"},
    {"Executable", "$EXE"},      {"Font", "$FONT"},           {"Home", "$HOME"},
    {"Runtime", "$RUNTIME"},     {"Template", "$TEMPLATE"},
};

}  // namespace

PathVariables PathVariables::system() { return PathVariables(platform::variable_folder); }

bool PathVariables::is_variable(std::string_view text) {
  for (auto v : kVariables)
    if (v == text) return true;
  return false;
}

VariableFolder PathVariables::resolve(std::string_view variable) const {
  if (!is_variable(variable)) return {};
  VariableFolder out;
  out.is_variable = true;
  // Without a lookup function the text still counts as a variable, just one with no folder.
  if (lookup_) {
    out.folder = lookup_(variable);
    // A folder that is not absolute cannot anchor a scope.
    if (out.folder && !out.folder->is_absolute()) out.folder.reset();
  }
  return out;
}

std::optional<std::string_view> variable_of_base_dir(std::string_view name) {
  for (const auto& b : kBaseDirs)
    if (b.name == name) return b.variable;
  return std::nullopt;
}

}  // namespace calverond::shell
