#include "platform/base_folders.h"

#include "platform/folders.h"

namespace calverond::platform {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> ok(const Result<fs::path>& r) {
  if (!r) return std::nullopt;
  return *r;
}

std::optional<fs::path> with_identifier(const Result<fs::path>& base) {
  if (!base) return std::nullopt;
  return *base / kAppIdentifier;
}

}  // namespace

// The roaming and the local application-data folders are both
// $XDG_DATA_HOME. The XDG user folders for music, pictures, public files,
// templates and videos, and a folder for executables, are not offered by the
// platform layer, so those variables name no folder here, like "$EXE" does
// where the system has none.
std::optional<fs::path> variable_folder(std::string_view v) {
  if (v == "$APPDATA" || v == "$APPLOCALDATA") return with_identifier(data_dir());
  if (v == "$APPCONFIG") return with_identifier(config_dir());
  if (v == "$APPCACHE") return with_identifier(cache_dir());
  if (v == "$APPLOG") {
    auto d = with_identifier(data_dir());
    if (!d) return d;
    return *d / "logs";
  }
  if (v == "$CACHE") return ok(cache_dir());
  if (v == "$CONFIG") return ok(config_dir());
  if (v == "$DATA" || v == "$LOCALDATA") return ok(data_dir());
  if (v == "$DESKTOP") return ok(desktop_dir());
  if (v == "$DOCUMENT") return ok(document_dir());
  if (v == "$DOWNLOAD") return ok(download_dir());
  if (v == "$HOME") return ok(home_dir());
  if (v == "$RESOURCE") return ok(resource_dir());
  if (v == "$TEMP") return temp_dir();
  if (v == "$FONT") {
    auto d = ok(data_dir());
    if (!d) return d;
    return *d / "fonts";
  }
  if (v == "$RUNTIME") {
    auto r = env_text("XDG_RUNTIME_DIR");
    if (!r || r->empty() || (*r)[0] != '/') return std::nullopt;
    return fs::path(*r);
  }
  return std::nullopt;  // $AUDIO, $EXE, $PICTURE, $PUBLIC, $TEMPLATE, $VIDEO
}

}  // namespace calverond::platform
