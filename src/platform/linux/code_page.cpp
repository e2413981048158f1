#include "platform/code_page.h"

#include "common/utf8.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <optional>

#include "platform/os_error.h"

namespace calverond::platform {
namespace {

// glibc's "CP932" encodes some characters one way only (U+301C, U+2016,
// U+2212, U+00A5, U+00A2, U+00AC and others): their bytes decode to a
// different character. Windows refuses those under WC_NO_BEST_FIT_CHARS, so
// a character counts as encodable only when its bytes decode back to it.
//
// Every scalar value of the Basic Multilingual Plane is classified once per
// process; code page 932 has no character outside it.
struct Table {
  // Bytes of each BMP character: 0 = none, else (length << 16) | bytes.
  std::array<uint32_t, 0x10000> forms{};
  std::string error;  // set when the converter could not be opened
};

std::optional<std::string> iconv_once(iconv_t cd, std::string_view in) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char out[16];
  char* inp = const_cast<char*>(in.data());
  size_t inleft = in.size();
  char* outp = out;
  size_t outleft = sizeof out;
  if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1) || inleft != 0) return std::nullopt;
  if (iconv(cd, nullptr, nullptr, &outp, &outleft) == static_cast<size_t>(-1)) return std::nullopt;
  return std::string(out, static_cast<size_t>(outp - out));
}

std::string utf8_of(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

const Table& table() {
  static Table t;
  static std::once_flag once;
  std::call_once(once, [] {
    iconv_t enc = iconv_open("CP932", "UTF-8");
    iconv_t dec = iconv_open("UTF-8", "CP932");
    if (enc == reinterpret_cast<iconv_t>(-1) || dec == reinterpret_cast<iconv_t>(-1)) {
      t.error = os_error_text(errno);
      if (enc != reinterpret_cast<iconv_t>(-1)) iconv_close(enc);
      if (dec != reinterpret_cast<iconv_t>(-1)) iconv_close(dec);
      return;
    }
    for (char32_t c = 0; c < 0x10000; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const std::string u = utf8_of(c);
      auto bytes = iconv_once(enc, u);
      if (!bytes || bytes->empty() || bytes->size() > 2) continue;
      auto back = iconv_once(dec, *bytes);
      if (!back || *back != u) continue;
      uint32_t v = 0;
      for (unsigned char b : *bytes) v = (v << 8) | b;
      t.forms[c] = (static_cast<uint32_t>(bytes->size()) << 16) | v;
    }
    iconv_close(enc);
    iconv_close(dec);
    // Single bytes that Windows' table maps both ways and glibc's does not.
    t.forms[0x0080] = (1u << 16) | 0x80;
    t.forms[0xF8F0] = (1u << 16) | 0xA0;
    t.forms[0xF8F1] = (1u << 16) | 0xFD;
    t.forms[0xF8F2] = (1u << 16) | 0xFE;
    t.forms[0xF8F3] = (1u << 16) | 0xFF;
  });
  return t;
}

}  // namespace

Result<Cp932Bytes> encode_cp932(std::string_view utf8) {
  const Table& t = table();
  if (!t.error.empty()) return fail(t.error);
  Cp932Bytes out;
  out.bytes.reserve(utf8.size());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const auto cp = next_code_point(utf8, i);
    if (!cp) return fail(os_error_text(EILSEQ));

    uint32_t form = *cp < 0x10000 ? t.forms[*cp] : 0;
    if (form == 0) {
      out.bytes += '?';
      out.lossy = true;
    } else if ((form >> 16) == 1) {
      out.bytes += static_cast<char>(form & 0xFF);
    } else {
      out.bytes += static_cast<char>((form >> 8) & 0xFF);
      out.bytes += static_cast<char>(form & 0xFF);
    }
  }
  return out;
}

}  // namespace calverond::platform
