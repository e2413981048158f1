#include "platform/code_page.h"

#include <windows.h>

#include <cerrno>

#include "common/utf8.h"
#include "platform/os_error.h"

namespace calverond::platform {

Result<Cp932Bytes> encode_cp932(std::string_view utf8) {
  Cp932Bytes out;
  out.bytes.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto cp = next_code_point(utf8, i);
    if (!cp) return fail(os_error_text(EILSEQ));
    // One character at a time, so a character outside the Basic
    // Multilingual Plane (two UTF-16 units) becomes one "?", as on Linux.
    wchar_t units[2];
    int n = 1;
    if (*cp < 0x10000) {
      units[0] = static_cast<wchar_t>(*cp);
    } else {
      const char32_t v = *cp - 0x10000;
      units[0] = static_cast<wchar_t>(0xD800 + (v >> 10));
      units[1] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
      n = 2;
    }
    char bytes[8];
    BOOL used_default = FALSE;
    // No best fit: a character without an exact form becomes the default
    // character instead of a look-alike.
    const int len = ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, units, n, bytes, sizeof bytes, "?", &used_default);
    if (len <= 0) return fail("code page 932: " + std::to_string(::GetLastError()));
    if (used_default) {
      out.bytes += '?';
      out.lossy = true;
    } else {
      out.bytes.append(bytes, static_cast<std::size_t>(len));
    }
  }
  return out;
}

}  // namespace calverond::platform
