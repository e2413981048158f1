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

namespace calverond::platform {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR text = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &text);
  std::optional<fs::path> out;
  if (SUCCEEDED(hr) && text && text[0]) out = fs::path(text);
  CoTaskMemFree(text);
  return out;
}

std::optional<fs::path> below(std::optional<fs::path> base, std::initializer_list<const char*> names) {
  if (!base) return base;
  for (const char* name : names) *base /= name;
  return base;
}

std::optional<fs::path> temp_folder() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buf);
  if (n == 0 || n > MAX_PATH + 1) return std::nullopt;
  std::wstring text(buf, n);
  // The answer ends with a separator; the folder is named without it.
  while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
  return fs::path(text);
}

std::optional<fs::path> executable_folder() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::nullopt;
    if (n < buf.size()) {
      buf.resize(n);
      return fs::path(buf).parent_path();
    }
    if (buf.size() >= 32768) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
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
  if (v == "$RESOURCE") return executable_folder();
  if (v == "$TEMP") return temp_folder();
  if (v == "$TEMPLATE") return known_folder(FOLDERID_Templates);
  if (v == "$VIDEO") return known_folder(FOLDERID_Videos);
  return std::nullopt;  // $EXE, $FONT, $RUNTIME: Windows names no such folder
}

}  // namespace calverond::platform
