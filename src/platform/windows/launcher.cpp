#include "platform/launcher.h"

#include "platform/windows/launch.h"
#include "platform/windows/wide.h"

namespace calverond::platform {
namespace windows {

namespace {

// "C:\..." or "\\server\share\...": a drive or a share followed by a root.
bool absolute_windows_path(std::wstring_view p) {
  if (p.size() >= 3 && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) && p[1] == L':' &&
      (p[2] == L'\\' || p[2] == L'/'))
    return true;
  if (p.size() >= 5 && (p[0] == L'\\' || p[0] == L'/') && (p[1] == L'\\' || p[1] == L'/')) {
    // \\server\share\ : a server name, a share name and the root after it.
    const std::size_t server_end = p.find_first_of(L"\\/", 2);
    if (server_end == std::wstring_view::npos || server_end == 2) return false;
    const std::size_t share_end = p.find_first_of(L"\\/", server_end + 1);
    return share_end != std::wstring_view::npos && share_end > server_end + 1;
  }
  return false;
}

}  // namespace

std::filesystem::path system_root() {
  std::wstring value(MAX_PATH, L'\0');
  DWORD n = ::GetEnvironmentVariableW(L"SystemRoot", value.data(), static_cast<DWORD>(value.size()));
  if (n >= value.size()) {
    value.resize(n);
    n = ::GetEnvironmentVariableW(L"SystemRoot", value.data(), static_cast<DWORD>(value.size()));
  }
  value.resize(n < value.size() ? n : 0);
  if (!absolute_windows_path(value)) return std::filesystem::path(L"C:\\Windows");
  return std::filesystem::path(value);
}

std::wstring quote_argument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(argument);
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled so it stays a quote.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

std::wstring command_line(const std::filesystem::path& program, const std::vector<std::wstring>& arguments) {
  std::wstring line = quote_argument(program.native());
  for (const auto& a : arguments) {
    line += L' ';
    line += quote_argument(a);
  }
  return line;
}

Status start_detached(const std::filesystem::path& program, const std::vector<std::wstring>& arguments) {
  std::wstring line = command_line(program, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // The program is named by its whole path (lpApplicationName), so the
  // command line's first word is never looked up anywhere; no handles are
  // inherited.
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                        nullptr, &startup, &started))
    return fail(win_error_text(::GetLastError()));
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return ok_status();
}

}  // namespace windows

namespace {

// The browser through the system's URL handler, the folder through
// Explorer; both from the Windows folder, never from the search path.
class ShellLauncher final : public Launcher {
 public:
  Status open_url(const std::string& url) override {
    auto wide = windows::wide_of(url);
    if (!wide) return fail(windows::win_error_text(ERROR_NO_UNICODE_TRANSLATION));
    return windows::start_detached(windows::system_root() / L"System32" / L"rundll32.exe",
                                   {L"url.dll,FileProtocolHandler", *wide});
  }
  Status open_folder(const std::filesystem::path& folder) override {
    return windows::start_detached(windows::system_root() / L"explorer.exe", {folder.native()});
  }
};

}  // namespace

Launcher& system_launcher() {
  static ShellLauncher launcher;
  return launcher;
}

}  // namespace calverond::platform
