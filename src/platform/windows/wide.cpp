/*
 * Converts text between UTF-8 and UTF-16, and turns system error codes and open handles into
 * readable text. Both conversions call the system twice, first for the length and then to fill a
 * string of that size. The two widening functions share one helper and differ only in the flag
 * that makes malformed input fail.
 */
#include "platform/windows/wide.h"

#include <cstring>

namespace calverond::platform::windows {

namespace {

std::optional<std::wstring> wide_with(std::string_view utf8, DWORD flags) {
  // The system call rejects a length of 0, so without this an empty text would look like malformed
  // input.
  if (utf8.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

std::optional<std::wstring> wide_of(std::string_view utf8) { return wide_with(utf8, MB_ERR_INVALID_CHARS); }

std::wstring wide_or_replaced(std::string_view utf8) { return wide_with(utf8, 0).value_or(std::wstring()); }

std::string utf8_of(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string win_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own memory through this argument,
  // hence the cast; LocalFree must release it after the copy.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n > 0 && buffer ? std::wstring(buffer, n) : std::wstring();
  if (buffer) ::LocalFree(buffer);
  // The system's texts end in a line break, sometimes after a full stop.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  std::string out = text.empty() ? "Windows error" : utf8_of(text);
  return out + " (os error " + std::to_string(code) + ")";
}

std::optional<std::wstring> final_path(HANDLE h) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return std::nullopt;
    // On success n leaves out the terminating null; when the buffer is too small it is the size
    // needed, null included. A path of 300 characters first gives 301, the buffer grows to 302,
    // and the second call returns 300.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n + 1);
  }
}

}  // namespace calverond::platform::windows
