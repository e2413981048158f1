// Windows: the known folders of the signed-in user, the temporary folder the
// system reports and the executable's folder. The application's own
// folders are the roaming or local application-data folder joined with its
// identifier.
#include "platform/base_folders.h"

// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <string>

#include "platform/folders.h"
#include "platform/windows/system_folders.h"

namespace calverond::platform {

namespace fs = std::filesystem;

namespace {

// An existing folder only: a variable never names a folder that is not there.
std::optional<fs::path> known_folder(REFKNOWNFOLDERID id) { return windows::known_folder(id, KF_FLAG_DEFAULT); }

std::optional<fs::path> below(std::optional<fs::path> base, std::initializer_list<const char*> names) {
  if (!base) return base;
  for (const char* name : names) *base /= name;
  return base;
}

std::optional<fs::path> temp_folder() {
  auto text = windows::temp_path_text();
  if (!text) return std::nullopt;
  // The answer ends with a separator; the folder is named without it.
  while (text->size() > 3 && (text->back() == L'\\' || text->back() == L'/')) text->pop_back();
  return fs::path(*text);
}

}  // namespace

std::optional<fs::path> variable_folder(std::string_view v) {
  if (v == "$APPCONFIG" || v == "$APPDATA") return below(known_folder(FOLDERID_RoamingAppData), {kAppIdentifier});
  if (v == "$APPLOCALDATA" || v == "$APPCACHE") return below(known_folder(FOLDERID_LocalAppData), {kAppIdentifier});
  if (v == "$APPLOG") return below(known_folder(FOLDERID_LocalAppData), {kAppIdentifier, "logs"});
  if (v == "$AUDIO") return known_folder(FOLDERID_Music);
  if (v == "$CACHE" || v == "$LOCALDATA") return known_folder(FOLDERID_LocalAppData);
  if (v == "$CONFIG" || v == "$DATA") return known_folder(FOLDERID_RoamingAppData);
  if (v == "$DESKTOP") return known_folder(FOLDERID_Desktop);
  if (v == "$DOCUMENT") return known_folder(FOLDERID_Documents);
  if (v == "$DOWNLOAD") return known_folder(FOLDERID_Downloads);
  if (v == "$HOME") return known_folder(FOLDERID_Profile);
  if (v == "$PICTURE") return known_folder(FOLDERID_Pictures);
  if (v == "$PUBLIC") return known_folder(FOLDERID_Public);
  if (v == "$RESOURCE") return windows::executable_folder();
  if (v == "$TEMP") return temp_folder();
  if (v == "$TEMPLATE") return known_folder(FOLDERID_Templates);
  if (v == "$VIDEO") return known_folder(FOLDERID_Videos);
  return std::nullopt;  // $EXE, $FONT, $RUNTIME: Windows names no such folder
}

}  // namespace calverond::platform
