/*
 * Asks Windows for the user's folders, the program's own folder, the temporary folder and
 * environment values, and returns them as paths or UTF-8 text. The known-folder getters share one
 * helper that turns a failed HRESULT into an error message, while the functions beneath report
 * absence as an empty optional. Calls that fill a buffer compare the returned length with its size
 * to detect truncation, and two of them grow the buffer and retry.
 */
#include "platform/folders.h"

#include <shlobj.h>
#include <windows.h>

#include "platform/windows/system_folders.h"
#include "platform/windows/wide.h"

namespace calverond::platform {
namespace fs = std::filesystem;

namespace windows {

std::optional<fs::path> known_folder(const KNOWNFOLDERID& id, DWORD flags, HRESULT* failure) {
  PWSTR path = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(id, flags, nullptr, &path);
  std::optional<fs::path> out;
  if (SUCCEEDED(hr) && path && path[0]) out = fs::path(path);
  if (path) ::CoTaskMemFree(path);
  // Success with an empty path still counts as failure, so *failure never receives a success code;
  // it is left untouched when a path is returned.
  if (!out && failure) *failure = FAILED(hr) ? hr : HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  return out;
}

std::optional<fs::path> executable_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::nullopt;
    // A full buffer means the path was cut off, so only n below the size is accepted; sizes go
    // 260, 520 and so on to 33280, where the loop gives up.
    if (n < path.size()) {
      path.resize(n);
      return fs::path(path).parent_path();
    }
    if (path.size() >= 32768) {
      ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return std::nullopt;
    }
    path.resize(path.size() * 2);
  }
}

std::optional<std::wstring> temp_path_text() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = ::GetTempPathW(MAX_PATH + 2, buffer);
  // A buffer that is too small yields the needed size rather than 0, so both ends are checked.
  if (n == 0 || n > MAX_PATH + 1) return std::nullopt;
  return std::wstring(buffer, n);
}

}  // namespace windows

namespace {

// Not created when missing: the caller decides what a missing folder means.
Result<fs::path> known_folder(const KNOWNFOLDERID& id, const char* what) {
  HRESULT hr = S_OK;
  auto path = windows::known_folder(id, KF_FLAG_DONT_VERIFY, &hr);
  if (!path)
    return fail(std::string(what) + "が分かりません（" + windows::win_error_text(static_cast<DWORD>(hr)) + "）");
  return *path;
}

}  // namespace

std::optional<std::string> env_text(const char* name) {
  auto wide_name = windows::wide_of(name);
  if (!wide_name) return std::nullopt;
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(wide_name->c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      // An empty variable also returns 0; the last error, cleared before the call, tells it from a
      // missing one.
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      break;
    }
    // Here n counts the terminator: a 300-character value returns 301, and the retry then returns
    // 300, which fits.
    value.resize(n);
  }
  // A value with an unpaired surrogate is not text this program can use.
  for (std::size_t i = 0; i < value.size(); ++i) {
    const wchar_t c = value[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF)
      ++i;
    else if (c >= 0xD800 && c <= 0xDFFF)
      return std::nullopt;
  }
  return windows::utf8_of(value);
}

// The roaming application-data folder (%APPDATA%, FOLDERID_RoamingAppData).
Result<fs::path> data_dir() { return known_folder(FOLDERID_RoamingAppData, "アプリケーションデータのフォルダ"); }

Result<fs::path> app_data_dir() {
  auto d = data_dir();
  if (!d) return d;
  return *d / kAppIdentifier;
}

Result<fs::path> document_dir() { return known_folder(FOLDERID_Documents, "ドキュメントフォルダ"); }
Result<fs::path> desktop_dir() { return known_folder(FOLDERID_Desktop, "デスクトップフォルダ"); }
Result<fs::path> download_dir() { return known_folder(FOLDERID_Downloads, "ダウンロードフォルダ"); }
Result<fs::path> home_dir() { return known_folder(FOLDERID_Profile, "ホームフォルダ"); }
// Settings roam with the user on Windows; caches stay on the machine.
Result<fs::path> config_dir() { return data_dir(); }
Result<fs::path> cache_dir() {
  return known_folder(FOLDERID_LocalAppData, "ローカルのアプリケーションデータのフォルダ");
}

Result<fs::path> resource_dir() {
  auto folder = windows::executable_folder();
  // executable_folder leaves its reason in the last error, so it must be read before another
  // system call.
  if (!folder) return fail(windows::win_error_text(::GetLastError()));
  return *folder;
}

fs::path temp_dir() { return fs::path(windows::temp_path_text().value_or(L"C:\\Windows\\Temp")); }

}  // namespace calverond::platform
