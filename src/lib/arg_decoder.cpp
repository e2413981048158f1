// Argument decoding straight from the payload text: the top-level object is
// scanned once into member spans, and each argument is read from its span.
// No document tree is built, so a pixel array of tens of millions of
// integers decodes in one pass into bytes.
#include <charconv>
#include <cstring>

#include "lib/command.h"

namespace calverond::lib {
namespace {

struct Span {
  const char* begin;
  const char* end;
  std::string_view view() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char* skip_ws(const char* p, const char* e) {
  while (p < e && is_ws(*p)) ++p;
  return p;
}

// Skips a JSON string starting at the quote; nullptr when unterminated.
const char* skip_string(const char* p, const char* e) {
  ++p;
  while (p < e) {
    const void* q = std::memchr(p, '"', static_cast<std::size_t>(e - p));
    if (!q) return nullptr;
    const char* quote = static_cast<const char*>(q);
    // Count the backslashes before the quote.
    const char* b = quote;
    while (b > p && b[-1] == '\\') --b;
    if (((quote - b) & 1) == 0) return quote + 1;
    p = quote + 1;
  }
  return nullptr;
}

// Skips one JSON value (structurally); nullptr when malformed.
const char* skip_value(const char* p, const char* e) {
  p = skip_ws(p, e);
  if (p >= e) return nullptr;
  if (*p == '"') return skip_string(p, e);
  if (*p == '[' || *p == '{') {
    int depth = 0;
    while (p < e) {
      char c = *p;
      if (c == '"') {
        p = skip_string(p, e);
        if (!p) return nullptr;
        continue;
      }
      if (c == '[' || c == '{') ++depth;
      if (c == ']' || c == '}') {
        if (--depth == 0) return p + 1;
      }
      ++p;
    }
    return nullptr;
  }
  const char* s = p;
  while (p < e && !is_ws(*p) && *p != ',' && *p != '}' && *p != ']') ++p;
  return p > s ? p : nullptr;
}

struct Members {
  bool is_object = false;
  std::vector<std::pair<std::string, Span>> items;
};

Result<Members> scan_object(const std::string& text) {
  const char* p = text.data();
  const char* e = p + text.size();
  Members m;
  p = skip_ws(p, e);
  if (p >= e) return fail("EOF while parsing a value at line 1 column 0");
  if (*p != '{') {
    const char* end = skip_value(p, e);
    if (!end || skip_ws(end, e) != e) return fail("expected value at line 1 column 1");
    return m;  // valid JSON, but not an object
  }
  m.is_object = true;
  ++p;
  p = skip_ws(p, e);
  if (p < e && *p == '}') {
    if (skip_ws(p + 1, e) != e) return fail("trailing characters");
    return m;
  }
  for (;;) {
    p = skip_ws(p, e);
    if (p >= e || *p != '"') return fail("key must be a string");
    const char* ks = p;
    const char* ke = skip_string(p, e);
    if (!ke) return fail("EOF while parsing a string");
    std::string key;
    try {
      key = nlohmann::json::parse(ks, ke).get<std::string>();
    } catch (const std::exception& ex) {
      return fail(ex.what());
    }
    p = skip_ws(ke, e);
    if (p >= e || *p != ':') return fail("expected `:`");
    p = skip_ws(p + 1, e);
    const char* vs = p;
    const char* ve = skip_value(p, e);
    if (!ve) return fail("EOF while parsing a value");
    m.items.emplace_back(std::move(key), Span{vs, ve});
    p = skip_ws(ve, e);
    if (p < e && *p == ',') {
      ++p;
      continue;
    }
    if (p < e && *p == '}') {
      if (skip_ws(p + 1, e) != e) return fail("trailing characters");
      return m;
    }
    return fail("expected `,` or `}`");
  }
}

// How a value found in the payload is described in a kind mismatch.
std::string describe(std::string_view raw) {
  try {
    auto v = nlohmann::json::parse(raw);
    if (v.is_string()) return "string " + v.dump();
    if (v.is_boolean()) return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    if (v.is_null()) return "null";
    if (v.is_number_unsigned() || v.is_number_integer()) return "integer `" + v.dump() + "`";
    if (v.is_number_float()) return "floating point `" + v.dump() + "`";
    if (v.is_array()) return "sequence";
    if (v.is_object()) return "map";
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

Result<std::string> decode_string(std::string_view raw) {
  if (raw.empty() || raw[0] != '"') return fail(mismatch(raw, "a string"));
  try {
    return nlohmann::json::parse(raw).get<std::string>();
  } catch (const std::exception& ex) {
    return fail(ex.what());
  }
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
      const char* te = skip_value(s, e);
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

Result<std::vector<std::string>> decode_texts(std::string_view raw) {
  try {
    auto v = nlohmann::json::parse(raw);
    if (!v.is_array()) return fail(mismatch(raw, "a sequence"));
    std::vector<std::string> out;
    out.reserve(v.size());
    for (auto& el : v) {
      if (!el.is_string()) return fail(mismatch(el.dump(), "a string"));
      out.push_back(el.get<std::string>());
    }
    return out;
  } catch (const std::exception& ex) {
    return fail(ex.what());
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
