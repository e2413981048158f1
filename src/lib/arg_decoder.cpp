// Argument decoding straight from the payload text: the top-level object is
// scanned once into member spans, and each argument is read from its span.
// No document tree is built, so a pixel array of tens of millions of
// integers decodes in one pass into bytes.
#include <array>
#include <charconv>
#include <cstring>

#include "common/json_escape.h"
#include "common/json_syntax.h"
#include "common/utf8.h"
#include "lib/command.h"

namespace calverond::lib {
namespace {

using json_syntax::hex_value;
using json_syntax::is_digit;
using json_syntax::is_ws;
using json_syntax::Members;
using json_syntax::scan_object;
using json_syntax::Scanner;
using json_syntax::skip_ws;
using json_syntax::Span;

// How a value found in the payload is described in a kind mismatch. The
// value's syntax is already checked. Only scalars are read; a list or an
// object is named by its first byte, so no depth of nesting matters here.
std::string describe(std::string_view raw) {
  // decode_bytes passes an empty text when the scanner finds no value at an element.
  if (raw.empty()) return "value";
  switch (raw[0]) {
    case '[':
      return "sequence";
    case '{':
      return "map";
    case 't':
      return "boolean `true`";
    case 'f':
      return "boolean `false`";
    case 'n':
      return "null";
    default:
      break;
  }
  // Header texts come here through decode_u64 without having been scanned, so the parser can
  // throw: a count header of abc is described as a malformed value.
  try {
    auto v = nlohmann::json::parse(raw);
    if (v.is_string()) return "string " + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // dump() prints the value, not the token, so 1.50 is described as `1.5`. An integer too large
    // for 64 bits is parsed as floating point and described as such.
    if (v.is_number_unsigned() || v.is_number_integer()) return "integer `" + v.dump() + "`";
    if (v.is_number_float()) return "floating point `" + v.dump() + "`";
  } catch (const std::exception& ex) {
    return std::string("malformed value (") + ex.what() + ")";
  }
  return "value";
}

// For example, 5 where a text is due gives "invalid type: integer `5`, expected a string".
std::string mismatch(std::string_view raw, std::string_view expected) {
  return "invalid type: " + describe(raw) + ", expected " + std::string(expected);
}

// Accepts an optional minus and then digits only, so 1.0 and 1e3 are no integers. Leading zeros
// pass: a header text of 007 becomes 7 in decode_u64.
bool is_integer_token(std::string_view t) {
  if (t.empty()) return false;
  std::size_t i = t[0] == '-' ? 1 : 0;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

// Separates two failures: an integer outside the range is an "invalid value", anything else an
// "invalid type". The minus is tested first, so -0 is refused as well.
Result<std::uint64_t> decode_u64(std::string_view raw, std::string_view expected) {
  if (is_integer_token(raw)) {
    if (raw[0] == '-')
      return fail("invalid value: integer `" + std::string(raw) + "`, expected " + std::string(expected));
    std::uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v);
    // from_chars reports an error above 18446744073709551615, and the pointer comparison makes
    // sure that the whole token was used.
    if (ec == std::errc() && ptr == raw.data() + raw.size()) return v;
    return fail("invalid value: integer `" + std::string(raw) + "`, expected " + std::string(expected));
  }
  return fail(mismatch(raw, expected));
}

// Four hexadecimal digits; the scan has checked them.
char32_t hex_unit(const char* p) {
  char32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v * 16 + static_cast<char32_t>(hex_value(p[i]));
  return v;
}

// The text of a string token. The scan of the payload has already checked
// its escapes, surrogate pairs, UTF-8 and control characters, so this only
// copies runs between escapes and resolves the escapes.
Result<std::string> decode_string(std::string_view raw) {
  // This is the check of the kind: a number, list or literal does not begin with a quote and is
  // named in the mismatch.
  if (raw.size() < 2 || raw[0] != '"' || raw.back() != '"') return fail(mismatch(raw, "a string"));
  std::string out;
  out.reserve(raw.size() - 2);
  const char* p = raw.data() + 1;
  const char* e = raw.data() + raw.size() - 1;
  while (p < e) {
    // Jumps to the next backslash, so a text without escapes is copied in a single append.
    const void* found = std::memchr(p, '\\', static_cast<std::size_t>(e - p));
    const char* b = found ? static_cast<const char*>(found) : e;
    out.append(p, static_cast<std::size_t>(b - p));
    if (b >= e) break;
    if (e - b < 2) return fail("EOF while parsing a string");
    if (auto simple = json_simple_escape(b[1])) {
      out += *simple;
      p = b + 2;
      continue;
    }
    if (b[1] != 'u') return fail("invalid escape");
    if (e - b < 6) return fail("EOF while parsing a string");
    char32_t cp = hex_unit(b + 2);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (e - b < 12 || b[6] != '\\' || b[7] != 'u') return fail("lone leading surrogate in hex escape");
      const char32_t low = hex_unit(b + 8);
      if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      // Steps over the first half of the pair, so that the common step of six below ends behind
      // the second.
      b += 6;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return fail("lone leading surrogate in hex escape");
    }
    append_utf8(out, cp);
    p = b + 6;
  }
  return out;
}

// Reads the integers directly from the text, without a token or a JSON value for each element. An
// element that is not a plain number from 0 to 255 ends the decoding with an error.
Result<std::vector<std::uint8_t>> decode_bytes(std::string_view raw) {
  const char* p = raw.data();
  const char* e = p + raw.size();
  if (p >= e || *p != '[') return fail(mismatch(raw, "a sequence"));
  std::vector<std::uint8_t> out;
  // A fair first guess: about 3.5 characters per element.
  out.reserve(raw.size() / 3);
  ++p;
  p = skip_ws(p, e);
  if (p < e && *p == ']') return out;
  for (;;) {
    p = skip_ws(p, e);
    const char* s = p;
    unsigned v = 0;
    int digits = 0;
    // Four digits are enough to exceed 255 and cannot overflow `v`. For 12345 the loop stops at
    // 1234, and the 5 behind it is no delimiter, so the element is not plain.
    while (p < e && *p >= '0' && *p <= '9' && digits < 4) {
      v = v * 10 + static_cast<unsigned>(*p - '0');
      ++p;
      ++digits;
    }
    // A delimiter has to follow the digits at once, which rules out 1.0 and 1e2. A leading zero is
    // refused in 07 but allowed in 0 itself.
    const bool plain = digits > 0 && p < e && (*p == ',' || *p == ']' || is_ws(*p)) && !(digits > 1 && *s == '0');
    if (!plain || v > 255) {
      // Only the error path scans the element again, to quote it whole: 256 gives "invalid value:
      // integer `256`, expected u8", while 1.0 is reported as a floating-point value of the wrong
      // type.
      const char* te = Scanner(s, e).value(s);
      std::string_view token(s, te ? static_cast<std::size_t>(te - s) : 0);
      if (is_integer_token(token)) return fail("invalid value: integer `" + std::string(token) + "`, expected u8");
      return fail(mismatch(token, "u8"));
    }
    out.push_back(static_cast<std::uint8_t>(v));
    p = skip_ws(p, e);
    // After a comma the loop demands another element, so a closing bracket there ends in the error
    // above.
    if (p < e && *p == ',') {
      ++p;
      continue;
    }
    if (p < e && *p == ']') return out;
    return fail("expected `,` or `]`");
  }
}

// The span of a value is already known to be well-formed JSON: these walk it
// again only to find where each element ends.
Result<std::vector<std::string>> decode_texts(std::string_view raw) {
  const char* p = raw.data();
  const char* e = p + raw.size();
  if (p >= e || *p != '[') return fail(mismatch(raw, "a sequence"));
  Scanner scan(p, e);
  std::vector<std::string> out;
  p = skip_ws(p + 1, e);
  if (p < e && *p == ']') return out;
  for (;;) {
    p = skip_ws(p, e);
    const char* s = p;
    // Reading *s without a bound check relies on the earlier scan: the closing bracket at least is
    // still ahead. Values other than strings are scanned too, so that decode_string can name the
    // whole element in its mismatch.
    p = *s == '"' ? scan.string(s) : scan.value(s);
    if (!p) return fail(scan.error());
    const std::string_view element(s, static_cast<std::size_t>(p - s));
    auto text = decode_string(element);
    if (!text) return fail(text.error());
    out.push_back(std::move(*text));
    p = skip_ws(p, e);
    if (p < e && *p == ',') {
      ++p;
      continue;
    }
    // In a well-formed list only the closing bracket can stand here, so it is not tested.
    return out;
  }
}

// Errors leave here as bare details; decode_args adds the names of the key and the command.
Result<ArgValue> decode_one(ArgKind kind, std::string_view raw) {
  switch (kind) {
    case ArgKind::Text: {
      auto s = decode_string(raw);
      if (!s) return fail(s.error());
      return ArgValue(std::move(*s));
    }
    case ArgKind::OptionalText: {
      // An explicit null gives the same empty value as a missing key does in decode_args.
      if (raw == "null") return ArgValue(std::optional<std::string>());
      auto s = decode_string(raw);
      if (!s) return fail(s.error());
      return ArgValue(std::optional<std::string>(std::move(*s)));
    }
    case ArgKind::Flag:
      if (raw == "true") return ArgValue(true);
      if (raw == "false") return ArgValue(false);
      return fail(mismatch(raw, "a boolean"));
    case ArgKind::Count: {
      auto v = decode_u64(raw, "u64");
      if (!v) return fail(v.error());
      return ArgValue(*v);
    }
    case ArgKind::ByteList: {
      auto v = decode_bytes(raw);
      if (!v) return fail(v.error());
      return ArgValue(std::move(*v));
    }
    case ArgKind::TextList: {
      auto v = decode_texts(raw);
      if (!v) return fail(v.error());
      return ArgValue(std::move(*v));
    }
    // Handle and State end here, but decode_args fills those in before it looks at the payload.
    default:
      return fail("not a payload argument");
  }
}

std::string invalid_args(std::string_view key, std::string_view command, const std::string& detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + detail;
}

// One argument of a raw-bytes call: the body itself, or a request header
// named by the argument's key. Only texts and counts travel in headers.
Result<ArgValue> decode_from_headers(const CommandSpec& spec, const ArgSpec& arg, shell::Payload& payload,
                                     const std::map<std::string, std::string>& headers) {
  const std::string name(spec.name);
  // The body is moved, not copied, so payload.bytes must not be read afterwards. The argument's
  // declared kind is not consulted.
  if (arg.key == spec.body_arg) return ArgValue(std::move(payload.bytes));
  // The lookup is case-sensitive, so the map has to hold the name spelled as in the argument's
  // key.
  const auto found = headers.find(std::string(arg.key));
  if (found == headers.end()) {
    if (arg.kind == ArgKind::OptionalText) return ArgValue(std::optional<std::string>());
    return fail(invalid_args(arg.key, name, "command " + name + " missing required key " + std::string(arg.key)));
  }
  switch (arg.kind) {
    case ArgKind::Text:
      // A header carries the text itself, without JSON quotes or escapes. For the optional kind
      // this means that the word null stays a text; only a missing header gives the empty value.
      return ArgValue(found->second);
    case ArgKind::OptionalText:
      return ArgValue(std::optional<std::string>(found->second));
    case ArgKind::Count: {
      auto v = decode_u64(found->second, "u64");
      if (!v) return fail(invalid_args(arg.key, name, v.error()));
      return ArgValue(*v);
    }
    default:
      return fail(invalid_args(arg.key, name,
                               "command " + name + " expected a value for key " + std::string(arg.key) +
                                   " but the IPC call used a bytes payload"));
  }
}

}  // namespace

// Produces one value for each entry of spec.args, in the same order, and stops at the first
// failure. Handles get a placeholder, so positions stay aligned.
Result<Args> decode_args(const CommandSpec& spec, shell::Payload& payload, shell::AppHandle& app,
                         const std::map<std::string, std::string>& headers) {
  std::vector<ArgValue> values;
  values.reserve(spec.args.size());
  // A command whose arguments are all handles or states never has its payload scanned, so it
  // accepts one that is not an object.
  std::optional<Result<Members>> members;  // scanned on first need
  const std::string name(spec.name);
  for (const ArgSpec& arg : spec.args) {
    if (arg.kind == ArgKind::Handle) {
      // The app itself is passed to Args at the end, so the slot stays empty.
      values.emplace_back(std::monostate{});
      continue;
    }
    if (arg.kind == ArgKind::State) {
      auto state = arg.lookup ? arg.lookup(app.states()) : nullptr;
      if (!state)
        return fail("state not managed for field `" + std::string(arg.key) + "` on command `" + name +
                    "`. You must call `.manage()` before using this command");
      values.emplace_back(std::move(state));
      continue;
    }
    // Headers are used only if the command names an argument for the body; otherwise a bytes
    // payload is refused just below.
    if (payload.kind == shell::Payload::Kind::Bytes && !spec.body_arg.empty()) {
      auto v = decode_from_headers(spec, arg, payload, headers);
      if (!v) return fail(v.error());
      values.push_back(std::move(*v));
      continue;
    }
    if (payload.kind == shell::Payload::Kind::Bytes)
      return fail(invalid_args(arg.key, name,
                               "command " + name + " expected a value for key " + std::string(arg.key) +
                                   " but the IPC call used a bytes payload"));
    if (!members) members.emplace(scan_object(payload.json));
    // A payload that cannot be scanned is reported under the first argument that needed it.
    if (!members->ok()) return fail(invalid_args(arg.key, name, members->error()));
    const Members& m = members->value();
    const Span* found = nullptr;
    // The later of duplicated members wins, as in a map.
    for (const auto& [k, span] : m.items)
      if (k == arg.key) found = &span;
    // Only an optional text may be absent; any other kind names the missing key in its error.
    if (!found) {
      if (arg.kind == ArgKind::OptionalText) {
        values.emplace_back(std::optional<std::string>());
        continue;
      }
      return fail(invalid_args(arg.key, name, "command " + name + " missing required key " + std::string(arg.key)));
    }
    auto v = decode_one(arg.kind, found->view());
    if (!v) return fail(invalid_args(arg.key, name, v.error()));
    values.push_back(std::move(*v));
  }
  return Args(app, std::move(values));
}

}  // namespace calverond::lib
