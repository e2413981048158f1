// Argument decoding straight from the payload text: the top-level object is
// scanned once into member spans, and each argument is read from its span.
// No document tree is built, so a pixel array of tens of millions of
// integers decodes in one pass into bytes.
#include <array>
#include <charconv>
#include <cstring>

#include "common/json_escape.h"
#include "common/utf8.h"
#include "lib/command.h"

namespace calverond::lib {
namespace {

struct Span {
  const char* begin;
  const char* end;
  std::string_view view() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

// One comparison for the common case of a byte above the space.
bool is_ws(char c) {
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

const char* skip_ws(const char* p, const char* e) {
  while (p < e && is_ws(*p)) ++p;
  return p;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes that stand for themselves inside a JSON string: printable ASCII but
// the quote and the backslash.
constexpr std::array<bool, 256> kPlainStringByte = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

// A strict reader of JSON syntax over the payload text: it checks every byte
// of a value (strings, escapes, UTF-8, numbers, literals, nesting) without
// building anything, and keeps the first fault as the JSON reader's
// description with its line and column. Nesting is followed with a heap
// stack, never by recursion, so no depth can exhaust the thread's stack.
class Scanner {
 public:
  Scanner(const char* begin, const char* end) : begin_(begin), end_(end) {}

  const std::string& error() const { return error_; }

  // The end of the value starting at `p` (white space before it skipped),
  // or nullptr with error() set.
  const char* value(const char* p) {
    std::string open;  // '[' or '{' per enclosing container
    for (;;) {
      p = skip_ws(p, end_);
      if (p >= end_) return fail_eof("EOF while parsing a value");
      const char c = *p;
      if (c == '[' || c == '{') {
        p = skip_ws(p + 1, end_);
        if (p >= end_) return fail_eof(c == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
        const char close = c == '[' ? ']' : '}';
        if (*p == close) {
          ++p;
        } else {
          open.push_back(c);
          if (c == '{' && !(p = key(p))) return nullptr;
          continue;
        }
      } else if (c == '"') {
        if (!(p = string(p))) return nullptr;
      } else if (c == '-' || is_digit(c)) {
        if (!(p = number(p))) return nullptr;
      } else if (c == 't' || c == 'f' || c == 'n') {
        if (!(p = literal(p, c == 't' ? "true" : c == 'f' ? "false" : "null"))) return nullptr;
      } else {
        return fail_at(p, "expected value");
      }
      // After a complete value: close containers, or move to the next member.
      for (;;) {
        if (open.empty()) return p;
        const bool in_list = open.back() == '[';
        if (in_list) p = skip_plain_integers(p);
        p = skip_ws(p, end_);
        if (p >= end_) return fail_eof(in_list ? "EOF while parsing a list" : "EOF while parsing an object");
        if (*p == ',') {
          ++p;
          if (!in_list && !(p = key(p))) return nullptr;
          break;
        }
        if (*p == (in_list ? ']' : '}')) {
          ++p;
          open.pop_back();
          continue;
        }
        return fail_at(p, in_list ? "expected `,` or `]`" : "expected `,` or `}`");
      }
    }
  }

  // The end of the string starting at the quote `p`, or nullptr.
  const char* string(const char* p) {
    ++p;
    while (p < end_) {
      // Long texts (a whole backup) are mostly bytes that stand for
      // themselves: one table look-up each.
      while (p < end_ && kPlainStringByte[static_cast<unsigned char>(*p)]) ++p;
      if (p >= end_) break;
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c == '"') return p + 1;
      if (c == '\\') {
        if (!(p = escape(p))) return nullptr;
      } else if (c < 0x20) {
        return fail_at(p, "control character (\\u0000-\\u001F) found while parsing a string");
      } else if (c < 0x80) {
        ++p;
      } else {
        std::size_t i = static_cast<std::size_t>(p - begin_);
        if (!next_code_point(std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)), i))
          return fail_at(p, "invalid unicode code point");
        p = begin_ + i;
      }
    }
    return fail_eof("EOF while parsing a string");
  }

  // Whether the text of `p` .. `e` is one JSON value with only white space
  // around it.
  bool whole(const char* p) {
    p = value(p);
    if (!p) return false;
    p = skip_ws(p, end_);
    if (p != end_) {
      fail_at(p, "trailing characters");
      return false;
    }
    return true;
  }

  const char* fail_at(const char* at, std::string_view what) {
    // Lines and columns count from 1; a column is a byte offset.
    std::size_t line = 1;
    const char* line_start = begin_;
    for (const char* q = begin_; q < at; ++q)
      if (*q == '\n') {
        ++line;
        line_start = q + 1;
      }
    const std::size_t column = static_cast<std::size_t>(at - line_start) + (at < end_ ? 1 : 0);
    error_ = std::string(what) + " at line " + std::to_string(line) + " column " + std::to_string(column);
    return nullptr;
  }

 private:
  const char* fail_eof(std::string_view what) { return fail_at(end_, what); }

  // Pixel lists, by far the largest payloads, are long runs of ",123": such
  // elements (digits without a leading zero, followed by "," or "]") are
  // passed over in a tight loop. Answers the first comma or bracket that does
  // not start such an element; what is left is read by the general rules.
  const char* skip_plain_integers(const char* p) const {
    while (p < end_ && *p == ',') {
      const char* q = p + 1;
      if (q >= end_ || !is_digit(*q)) break;
      if (*q == '0') {
        ++q;
      } else {
        while (q < end_ && is_digit(*q)) ++q;
      }
      if (q >= end_ || (*q != ',' && *q != ']')) break;
      p = q;
    }
    return p;
  }

  // A member name and its colon; answers where the member's value starts.
  const char* key(const char* p) {
    p = skip_ws(p, end_);
    if (p >= end_) return fail_eof("EOF while parsing an object");
    if (*p != '"') return fail_at(p, "key must be a string");
    if (!(p = string(p))) return nullptr;
    p = skip_ws(p, end_);
    if (p >= end_) return fail_eof("EOF while parsing an object");
    if (*p != ':') return fail_at(p, "expected `:`");
    return p + 1;
  }

  // Four hexadecimal digits after "\u"; -1 when they are not.
  int unit(const char* p) const {
    if (end_ - p < 4) return -1;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex_value(p[i]);
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    return v;
  }

  const char* escape(const char* p) {
    if (p + 1 >= end_) return fail_eof("EOF while parsing a string");
    const char kind = p[1];
    if (kind != 'u') {
      if (!json_simple_escape(kind)) return fail_at(p + 1, "invalid escape");
      return p + 2;
    }
    const int first = unit(p + 2);
    if (first < 0) return end_ - p < 6 ? fail_eof("EOF while parsing a string") : fail_at(p + 2, "invalid escape");
    p += 6;
    if (first >= 0xDC00 && first <= 0xDFFF) return fail_at(p - 6, "lone leading surrogate in hex escape");
    if (first < 0xD800 || first > 0xDBFF) return p;
    // A high surrogate must be followed by an escaped low one.
    const int second = end_ - p >= 6 && p[0] == '\\' && p[1] == 'u' ? unit(p + 2) : -1;
    if (second < 0xDC00 || second > 0xDFFF) return fail_at(p - 6, "lone leading surrogate in hex escape");
    return p + 6;
  }

  const char* number(const char* p) {
    const char* s = p;
    if (*p == '-') ++p;
    if (p >= end_) return fail_eof("EOF while parsing a value");
    if (*p == '0') {
      ++p;
    } else if (is_digit(*p)) {
      while (p < end_ && is_digit(*p)) ++p;
    } else {
      return fail_at(p, p == s ? "expected value" : "invalid number");
    }
    if (p < end_ && *p == '.') {
      ++p;
      if (p >= end_) return fail_eof("EOF while parsing a value");
      if (!is_digit(*p)) return fail_at(p, "invalid number");
      while (p < end_ && is_digit(*p)) ++p;
    }
    if (p < end_ && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p < end_ && (*p == '+' || *p == '-')) ++p;
      if (p >= end_) return fail_eof("EOF while parsing a value");
      if (!is_digit(*p)) return fail_at(p, "invalid number");
      while (p < end_ && is_digit(*p)) ++p;
    }
    return p;
  }

  const char* literal(const char* p, std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i, ++p) {
      if (p >= end_) return fail_eof("EOF while parsing a value");
      if (*p != word[i]) return fail_at(p, "expected ident");
    }
    return p;
  }

  const char* begin_;
  const char* end_;
  std::string error_;
};

struct Members {
  bool is_object = false;
  std::vector<std::pair<std::string, Span>> items;
};

// Reads the payload's syntax in full and, when it is an object, the span of
// each member's value. Malformed text anywhere, in members no argument names
// included, refuses the whole payload.
Result<Members> scan_object(const std::string& text) {
  const char* p = text.data();
  const char* e = p + text.size();
  Scanner scan(p, e);
  auto refuse = [&](const char* at, std::string_view what) {
    scan.fail_at(at, what);
    return fail(scan.error());
  };
  Members m;
  p = skip_ws(p, e);
  if (p >= e || *p != '{') {
    if (!scan.whole(p)) return fail(scan.error());
    return m;  // valid JSON, but not an object
  }
  m.is_object = true;
  p = skip_ws(p + 1, e);
  if (p < e && *p == '}') {
    p = skip_ws(p + 1, e);
    if (p != e) return refuse(p, "trailing characters");
    return m;
  }
  for (;;) {
    p = skip_ws(p, e);
    if (p >= e) return refuse(e, "EOF while parsing an object");
    if (*p != '"') return refuse(p, "key must be a string");
    const char* ks = p;
    const char* ke = scan.string(p);
    if (!ke) return fail(scan.error());
    std::string key;
    try {
      key = nlohmann::json::parse(ks, ke).get<std::string>();
    } catch (const std::exception& ex) {
      return fail(ex.what());
    }
    p = skip_ws(ke, e);
    if (p >= e) return refuse(e, "EOF while parsing an object");
    if (*p != ':') return refuse(p, "expected `:`");
    const char* vs = skip_ws(p + 1, e);
    const char* ve = scan.value(vs);
    if (!ve) return fail(scan.error());
    m.items.emplace_back(std::move(key), Span{vs, ve});
    p = skip_ws(ve, e);
    if (p < e && *p == ',') {
      ++p;
      continue;
    }
    if (p < e && *p == '}') {
      p = skip_ws(p + 1, e);
      if (p != e) return refuse(p, "trailing characters");
      return m;
    }
    if (p >= e) return refuse(e, "EOF while parsing an object");
    return refuse(p, "expected `,` or `}`");
  }
}

// How a value found in the payload is described in a kind mismatch. The
// value's syntax is already checked. Only scalars are read; a list or an
// object is named by its first byte, so no depth of nesting matters here.
std::string describe(std::string_view raw) {
  if (raw.empty()) return "value";
  switch (raw[0]) {
    case '[': return "sequence";
    case '{': return "map";
    case 't': return "boolean `true`";
    case 'f': return "boolean `false`";
    case 'n': return "null";
    default: break;
  }
  try {
    auto v = nlohmann::json::parse(raw);
    if (v.is_string()) return "string " + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (v.is_number_unsigned() || v.is_number_integer()) return "integer `" + v.dump() + "`";
    if (v.is_number_float()) return "floating point `" + v.dump() + "`";
  } catch (const std::exception& ex) {
    return std::string("malformed value (") + ex.what() + ")";
  }
  return "value";
}

std::string mismatch(std::string_view raw, std::string_view expected) {
  return "invalid type: " + describe(raw) + ", expected " + std::string(expected);
}

bool is_integer_token(std::string_view t) {
  if (t.empty()) return false;
  std::size_t i = t[0] == '-' ? 1 : 0;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

Result<std::uint64_t> decode_u64(std::string_view raw, std::string_view expected) {
  if (is_integer_token(raw)) {
    if (raw[0] == '-') return fail("invalid value: integer `" + std::string(raw) + "`, expected " + std::string(expected));
    std::uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v);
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
  if (raw.size() < 2 || raw[0] != '"' || raw.back() != '"') return fail(mismatch(raw, "a string"));
  std::string out;
  out.reserve(raw.size() - 2);
  const char* p = raw.data() + 1;
  const char* e = raw.data() + raw.size() - 1;
  while (p < e) {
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
      b += 6;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return fail("lone leading surrogate in hex escape");
    }
    append_utf8(out, cp);
    p = b + 6;
  }
  return out;
}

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
    while (p < e && *p >= '0' && *p <= '9' && digits < 4) {
      v = v * 10 + static_cast<unsigned>(*p - '0');
      ++p;
      ++digits;
    }
    const bool plain = digits > 0 && p < e && (*p == ',' || *p == ']' || is_ws(*p)) && !(digits > 1 && *s == '0');
    if (!plain || v > 255) {
      const char* te = Scanner(s, e).value(s);
      std::string_view token(s, te ? static_cast<std::size_t>(te - s) : 0);
      if (is_integer_token(token)) return fail("invalid value: integer `" + std::string(token) + "`, expected u8");
      return fail(mismatch(token, "u8"));
    }
    out.push_back(static_cast<std::uint8_t>(v));
    p = skip_ws(p, e);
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
    return out;
  }
}

Result<ArgValue> decode_one(ArgKind kind, std::string_view raw) {
  switch (kind) {
    case ArgKind::Text: {
      auto s = decode_string(raw);
      if (!s) return fail(s.error());
      return ArgValue(std::move(*s));
    }
    case ArgKind::OptionalText: {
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
    default:
      return fail("not a payload argument");
  }
}

std::string invalid_args(std::string_view key, std::string_view command, const std::string& detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + detail;
}

}  // namespace

Result<Args> decode_args(const CommandSpec& spec, const shell::Payload& payload, shell::AppHandle& app) {
  std::vector<ArgValue> values;
  values.reserve(spec.args.size());
  std::optional<Result<Members>> members;  // scanned on first need
  const std::string name(spec.name);
  for (const ArgSpec& arg : spec.args) {
    if (arg.kind == ArgKind::Handle) {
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
    if (payload.kind == shell::Payload::Kind::Bytes)
      return fail(invalid_args(arg.key, name,
                               "command " + name + " expected a value for key " + std::string(arg.key) +
                                   " but the IPC call used a bytes payload"));
    if (!members) members.emplace(scan_object(payload.json));
    if (!members->ok()) return fail(invalid_args(arg.key, name, members->error()));
    const Members& m = members->value();
    const Span* found = nullptr;
    // The later of duplicated members wins, as in a map.
    for (const auto& [k, span] : m.items)
      if (k == arg.key) found = &span;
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
