#include "shell/path_vars.h"

#include <array>

#include "platform/folders.h"

namespace calverond::shell {

namespace fs = std::filesystem;

namespace {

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

std::optional<fs::path> ok(const Result<fs::path>& r) {
  if (!r) return std::nullopt;
  return *r;
}

std::optional<fs::path> with_identifier(const Result<fs::path>& base) {
  if (!base) return std::nullopt;
  return *base / platform::kAppIdentifier;
}

// Linux: the roaming and the local application-data folders are both
// $XDG_DATA_HOME. The XDG user folders for music, pictures, public files,
// templates and videos, and a folder for executables, are not offered by the
// platform layer, so those variables name no folder here, like "$EXE" does
// where the system has none.
std::optional<fs::path> system_folder(std::string_view v) {
  if (v == "$APPDATA" || v == "$APPLOCALDATA") return with_identifier(platform::data_dir());
  if (v == "$APPCONFIG") return with_identifier(platform::config_dir());
  if (v == "$APPCACHE") return with_identifier(platform::cache_dir());
  if (v == "$APPLOG") {
    auto d = with_identifier(platform::data_dir());
    if (!d) return d;
    return *d / "logs";
  }
  if (v == "$CACHE") return ok(platform::cache_dir());
  if (v == "$CONFIG") return ok(platform::config_dir());
  if (v == "$DATA" || v == "$LOCALDATA") return ok(platform::data_dir());
  if (v == "$DESKTOP") return ok(platform::desktop_dir());
  if (v == "$DOCUMENT") return ok(platform::document_dir());
  if (v == "$DOWNLOAD") return ok(platform::download_dir());
  if (v == "$HOME") return ok(platform::home_dir());
  if (v == "$RESOURCE") return ok(platform::resource_dir());
  if (v == "$TEMP") return platform::temp_dir();
  if (v == "$FONT") {
    auto d = ok(platform::data_dir());
    if (!d) return d;
    return *d / "fonts";
  }
  if (v == "$RUNTIME") {
    auto r = platform::env_text("XDG_RUNTIME_DIR");
    if (!r || r->empty() || (*r)[0] != '/') return std::nullopt;
    return fs::path(*r);
  }
  return std::nullopt;  // $AUDIO, $EXE, $PICTURE, $PUBLIC, $TEMPLATE, $VIDEO
}

}  // namespace

PathVariables PathVariables::system() { return PathVariables(system_folder); }

bool PathVariables::is_variable(std::string_view text) {
  for (auto v : kVariables)
    if (v == text) return true;
  return false;
}

VariableFolder PathVariables::resolve(std::string_view variable) const {
  if (!is_variable(variable)) return {};
  VariableFolder out;
  out.is_variable = true;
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
