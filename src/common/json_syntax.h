// A strict reader of JSON syntax that builds nothing: it checks every byte of
// a value in one pass, so megabytes of text (a payload of pixels, a whole
// backup) are checked without a document tree.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json_escape.h"
#include "common/result.h"
#include "common/utf8.h"

namespace calverond::json_syntax {

// One comparison for the common case of a byte above the space.
inline bool is_ws(char c) {
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

inline const char* skip_ws(const char* p, const char* e) {
  while (p < e && is_ws(*p)) ++p;
  return p;
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes that stand for themselves inside a JSON string: printable ASCII but
// the quote and the backslash.
inline constexpr std::array<bool, 256> kPlainStringByte = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

// A strict reader of JSON syntax over a text: it checks every byte
// of a value (strings, escapes, UTF-8, numbers, literals, nesting) without
// building anything, and keeps the first fault as the JSON reader's
// description with its line and column. Nesting is followed with a heap
// stack, never by recursion, so no depth can exhaust the thread's stack.
class Scanner {
 public:
  Scanner(const char* begin, const char* end) : begin_(begin), end_(end) {}
  // With `refuse_overflow`, a number whose value no double holds (1e400) is
  // refused as nlohmann's reader refuses it; a command's arguments leave that
  // to the decoding of the argument.
  Scanner(const char* begin, const char* end, bool refuse_overflow)
      : begin_(begin), end_(end), refuse_overflow_(refuse_overflow) {}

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
        if (in_list) p = skip_plain_numbers(p);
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

  // Pixel lists, by far the largest payloads, are long runs of ",123", and a
  // backup's columns of reals runs of ",-12.375": such elements (an optional
  // minus, digits without a leading zero, an optional fraction, followed by
  // "," or "]") are passed over in a tight loop. Answers the first comma or
  // bracket that does not start such an element; what is left is read by
  // the general rules.
  const char* skip_plain_numbers(const char* p) const {
    while (p < end_ && *p == ',') {
      const char* q = p + 1;
      if (q < end_ && *q == '-') ++q;
      const char* digits = q;
      if (q >= end_ || !is_digit(*q)) break;
      if (*q == '0') {
        ++q;
      } else {
        while (q < end_ && is_digit(*q)) ++q;
      }
      if (refuse_overflow_ && q - digits > 18) break;  // long enough to overflow: read by number()
      if (q < end_ && *q == '.') {
        ++q;
        if (q >= end_ || !is_digit(*q)) break;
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
    const char* digits = p;
    if (*p == '0') {
      ++p;
    } else if (is_digit(*p)) {
      while (p < end_ && is_digit(*p)) ++p;
    } else {
      return fail_at(p, p == s ? "expected value" : "invalid number");
    }
    if (!refuse_overflow_) return rest_of_number(p);
    const char* e = rest_of_number(p);
    if (!e) return nullptr;
    // Only a number whose magnitude may reach 1e308 can overflow a double;
    // the document library judges those few (its reader is exactly the
    // reference), and every other number is taken as read.
    if (may_overflow(static_cast<std::size_t>(p - digits), p, e) &&
        !nlohmann::json::accept(std::string_view(s, static_cast<std::size_t>(e - s))))
      return fail_at(s, "number overflow");
    return e;
  }

  // Whether a number with `integer_digits` before its fraction, and its
  // fraction and exponent in `p` .. `e`, may be 1e308 or more. Its value is
  // below 10^(integer digits + exponent), and any value below 10^308 is
  // below the largest double, so anything within that bound is safe.
  static bool may_overflow(std::size_t integer_digits, const char* p, const char* e) {
    while (p < e && *p != 'e' && *p != 'E') ++p;
    long long exponent = 0;
    if (p < e) {
      ++p;
      const bool negative = p < e && *p == '-';
      if (p < e && (*p == '-' || *p == '+')) ++p;
      // Held at a bound beyond any text's length, so it cannot wrap.
      for (; p < e; ++p)
        if (exponent < 1'000'000'000'000'000) exponent = exponent * 10 + (*p - '0');
      if (negative) exponent = -exponent;
    }
    return static_cast<long long>(integer_digits) + exponent > 308;
  }

  // The fraction and exponent of a number whose integer digits end at `p`.
  const char* rest_of_number(const char* p) {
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
  bool refuse_overflow_ = false;
  std::string error_;
};

struct Span {
  const char* begin;
  const char* end;
  std::string_view view() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

struct Members {
  bool is_object = false;
  std::vector<std::pair<std::string, Span>> items;
};

// Reads a text's syntax in full and, when it is an object, the span of each
// member's value. Malformed text anywhere, in members no one asks for
// included, refuses the whole text.
inline Result<Members> scan_object(std::string_view text, bool refuse_overflow = false) {
  const char* p = text.data();
  const char* e = p + text.size();
  Scanner scan(p, e, refuse_overflow);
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

}  // namespace calverond::json_syntax
