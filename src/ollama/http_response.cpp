/*
 * Turns the raw bytes of an answer into a status and a body, refusing whatever does not fit. The
 * header is cut off at the first blank line and checked as UTF-8 before its status is read, since
 * the field splitter decodes without checking. The body is then taken as it stands or joined from
 * its chunks, limited in size and checked as UTF-8 last. Each step that fails ends the parse with
 * the one failure text.
 */
#include "ollama/http_response.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace calverond::ollama {
namespace {

Error unavailable() { return fail(std::string(kUnavailableText)); }

// Decodes one code point of valid UTF-8 starting at `i`; advances `i`.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  // The lead byte tells how many bytes follow. For E3 80 80 it is 2: the lead keeps 3, and two
  // shifts by six bits give U+3000.
  int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t cp = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
  ++i;
  for (int k = 0; k < extra && i < text.size(); ++k, ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  return cp;
}

// Unicode White_Space.
bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Fields of `text` (valid UTF-8) separated by runs of white space.
std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  std::optional<std::size_t> start;
  while (i < text.size()) {
    const std::size_t at = i;
    const bool space = is_white_space(next_code_point(text, i));
    // `start` is set only while inside a field, so a run of several spaces yields no empty fields.
    if (space && start) {
      fields.push_back(text.substr(*start, at - *start));
      start.reset();
    } else if (!space && !start) {
      start = at;
    }
  }
  // A field that reaches the end of the text has no white space after it to close it.
  if (start) fields.push_back(text.substr(*start));
  return fields;
}

// `text` (valid UTF-8) without white space at either end.
std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool seen = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    if (!is_white_space(next_code_point(text, i))) {
      if (!seen) begin = at;
      seen = true;
      // Moves past each visible character, so it ends up behind the last one and inner white space
      // is kept.
      end = i;
    }
  }
  return seen ? text.substr(begin, end - begin) : std::string_view{};
}

int digit_value(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  // Letters count only where the base allows them: "a" is 10 in base 16 but refused in base 10. A
  // character that is no digit stays at -1.
  return v < base ? v : -1;
}

// An unsigned number in `base` with an optional leading "+"; nothing when it
// is empty, holds another character or exceeds `max`.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, int base, std::uint64_t max) {
  // Only one sign is dropped, so "+" alone is then empty and "++1" fails at the second sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const int d = digit_value(c, base);
    if (d < 0) return std::nullopt;
    // Tests value * base + d > max without computing it, as that could overflow. With max 65535
    // and value 6553, the digit 5 passes (65530 / 10 = 6553) but 6 does not (65529 / 10 = 6552).
    // `max` must be at least as large as any digit.
    if (value > (max - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  return value;
}

// The second field of the first line, a decimal 16-bit number.
std::optional<std::uint16_t> status_code(std::string_view header) {
  std::string_view line = header.substr(0, header.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto fields = split_white_space(line);
  if (fields.size() < 2) return std::nullopt;
  const auto code = parse_unsigned(fields[1], 10, UINT16_MAX);
  if (!code) return std::nullopt;
  return static_cast<std::uint16_t>(*code);
}

// Joins the chunks up to the one of size zero: "5\r\nhello\r\n0\r\n" gives "hello". Data that
// stops before that chunk is a failure, so a cut-off answer is not returned as a shorter one.
Result<std::string> decode_chunks(std::string_view body) {
  std::string decoded;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t line_end = body.find("\r\n", pos);
    if (line_end == std::string_view::npos) return unavailable();
    std::string_view size_line = body.substr(pos, line_end - pos);
    // The body has not been checked yet at this point, and trimming needs valid UTF-8.
    if (!is_valid_utf8(size_line)) return unavailable();
    size_line = trim_white_space(size_line.substr(0, size_line.find(';')));  // extensions are ignored
    const auto size = parse_unsigned(size_line, 16, UINT64_MAX);
    if (!size) return unavailable();
    if (*size == 0) return decoded;  // trailer lines are not read
    const std::size_t data = line_end + 2;
    // The order matters: once the size is known to be within the body limit, the sum in the last
    // test cannot overflow.
    if (*size > kMaxBodyBytes || *size > body.size() - data || decoded.size() + *size > kMaxBodyBytes) {
      return unavailable();
    }
    decoded.append(body.substr(data, *size));
    pos = data + *size;
    // At the very end of the body this yields an empty piece, which also fails the comparison.
    if (body.substr(pos, 2) != "\r\n") return unavailable();
    pos += 2;
  }
}

}  // namespace

bool is_chunked_encoding(std::string_view header) {
  static constexpr std::string_view kPrefix = "transfer-encoding: chunked";
  std::size_t pos = 0;
  while (pos <= header.size()) {
    std::size_t end = header.find('\n', pos);
    // The last line has no line feed; `pos` then moves past the end and the loop stops.
    if (end == std::string_view::npos) end = header.size();
    const std::string_view line = header.substr(pos, end - pos);
    if (line.size() >= kPrefix.size()) {
      bool same = true;
      for (std::size_t k = 0; k < kPrefix.size() && same; ++k) {
        char c = line[k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        same = c == kPrefix[k];
      }
      if (same) return true;
    }
    pos = end + 1;
  }
  return false;
}

Result<OllamaResponse> parse_http_response(std::string_view bytes) {
  // The blank line must start within the first kMaxHeaderBytes + 1 bytes.
  const std::size_t header_end = bytes.substr(0, kMaxHeaderBytes + 4).find("\r\n\r\n");
  if (header_end == std::string_view::npos) return unavailable();
  const std::string_view header = bytes.substr(0, header_end);
  if (!is_valid_utf8(header)) return unavailable();

  const auto status = status_code(header);
  if (!status || *status < 200 || *status > 299) return unavailable();

  const std::string_view raw_body = bytes.substr(header_end + 4);
  std::string body;
  if (is_chunked_encoding(header)) {
    auto decoded = decode_chunks(raw_body);
    if (!decoded) return unavailable();
    body = std::move(*decoded);
  } else {
    // Without chunks the body is everything after the blank line; a Content-Length is not compared
    // with it.
    if (raw_body.size() > kMaxBodyBytes) return unavailable();
    body.assign(raw_body);
  }
  // Checked on the joined body, because a chunk boundary may fall inside a multi-byte character.
  if (!is_valid_utf8(body)) return unavailable();
  return OllamaResponse{*status, std::move(body)};
}

}  // namespace calverond::ollama
