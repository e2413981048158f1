/*
 * Turns JSON text into a flat vector of nodes that refer to one another by index, and writes a
 * node back as canonical text. The parser appends a container's node before those of its children,
 * so the outermost value has index 0. Most of the canonical work is done while reading: numbers
 * get their final text at once, and an object's members are sorted and made unique when its
 * closing brace is met. The writer therefore just joins stored pieces and escapes strings, and the
 * member lookup can search by halves.
 */
#include "law_data/canonical_json.h"

#include "common/json_escape.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>
#include <tuple>

#include "common/utf8.h"
#include "platform/number_text.h"

namespace calverond::law_data {

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Compares two digit strings without leading zeros as unsigned numbers.
bool digits_at_most(std::string_view digits, std::string_view bound) {
  // Without leading zeros the shorter text is the smaller number ("999" before "1000"); at equal
  // length, text order is numeric order.
  if (digits.size() != bound.size()) return digits.size() < bound.size();
  return digits <= bound;
}

// Reads a decimal text as a double with correct rounding. from_chars refuses
// results that underflow to zero or a subnormal edge; those are valid numbers
// and fall back to strtod in the "C" locale, which rounds them. An overflow is
// no JSON number we can represent.
Result<double> read_double(std::string_view raw) {
  double value = 0;
  auto [ptr, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
  if (ec == std::errc() && ptr == raw.data() + raw.size()) return value;
  // A text that was not consumed whole also ends here, because its error code is not the range
  // error. Of the range errors, 1e-400 goes on and becomes 0.0, while 1e400 turns infinite and is
  // refused.
  if (ec != std::errc::result_out_of_range) return fail("bad number");
  value = platform::strtod_c_locale(std::string(raw));
  if (!std::isfinite(value)) return fail("number out of range");
  return value;
}

class Parser {
 public:
  // Keeps a view of the text and a reference to the caller's vector, so both must outlive the
  // parser. The vector has to start empty, since the document's root is taken to be index 0.
  Parser(std::string_view text, std::vector<JsonNode>& nodes) : s_(text), nodes_(nodes) {}

  Status run() {
    skip_ws();
    if (auto st = parse_document(); !st) return st;
    skip_ws();
    if (pos_ != s_.size()) return fail("trailing characters");
    return ok_status();
  }

 private:
  // A container whose closing bracket has not been read yet. It holds an index and not a pointer,
  // because appending nodes can move them all in memory.
  struct Frame {
    std::uint32_t node;
    bool object;
    std::string key;  // name of the member whose value is being read
  };

  std::string_view s_;
  std::vector<JsonNode>& nodes_;
  size_t pos_ = 0;

  void skip_ws() {
    while (pos_ < s_.size() && is_ws(s_[pos_])) ++pos_;
  }
  bool eat(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // May reallocate the vector, so a JsonNode reference obtained earlier must not be used after
  // this call; the returned index stays valid.
  std::uint32_t add(JsonKind kind) {
    nodes_.emplace_back();
    nodes_.back().kind = kind;
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }

  // Reads "name" : (white space around the colon allowed).
  Status read_key(std::string& key) {
    if (pos_ >= s_.size() || s_[pos_] != '"') return fail("expected a member name");
    if (auto st = read_string(key); !st) return st;
    skip_ws();
    if (!eat(':')) return fail("expected ':'");
    skip_ws();
    return ok_status();
  }

  // Sorts an object's members by name bytes; of equal names the later one
  // (stable order keeps the file's order among equals) is kept.
  static void finish_object(JsonNode& node) {
    auto& m = node.members;
    // std::string compares its characters as unsigned bytes, so names outside ASCII sort after
    // ASCII ones even where char is signed.
    std::stable_sort(m.begin(), m.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, std::uint32_t>> unique;
    unique.reserve(m.size());
    for (size_t i = 0; i < m.size(); ++i) {
      // With a:1, a:2, b:3 the first entry is skipped because its successor has the same name,
      // leaving a:2 and b:3. The node of a dropped member stays in the vector, but no member
      // refers to it any more.
      if (i + 1 < m.size() && m[i + 1].first == m[i].first) continue;
      unique.push_back(std::move(m[i]));
    }
    m = std::move(unique);
  }

  // Alternates between reading one value and attaching finished values to the innermost open
  // container. For {"a":[1]} the object becomes node 0, the array node 1 and the number node 2;
  // node 2 goes into the array, "]" finishes node 1, which goes into the object under "a", and "}"
  // finishes node 0 with the stack empty.
  Status parse_document() {
    std::vector<Frame> stack;
    for (;;) {
      // Read one value starting at pos_ (white space already skipped).
      if (pos_ >= s_.size()) return fail("unexpected end");
      std::uint32_t done;
      char c = s_[pos_];
      if (c == '{' || c == '[') {
        ++pos_;
        bool object = c == '{';
        std::uint32_t idx = add(object ? JsonKind::object : JsonKind::array);
        skip_ws();
        // An empty container is finished at once and never reaches the stack. A closing bracket is
        // not accepted after a comma, so "[1,]" fails when the next value is read.
        if (eat(object ? '}' : ']')) {
          done = idx;
        } else {
          stack.push_back(Frame{idx, object, {}});
          if (object) {
            if (auto st = read_key(stack.back().key); !st) return st;
          }
          continue;
        }
      } else {
        auto v = read_scalar();
        if (!v) return fail(v.error());
        done = *v;
      }
      // Hand the finished value to its parents, closing containers as far as
      // the text closes them.
      for (;;) {
        // Nothing encloses the finished value, so it is the outermost one; run() then checks that
        // just white space follows.
        if (stack.empty()) return ok_status();
        Frame& top = stack.back();
        JsonNode& parent = nodes_[top.node];
        if (top.object) {
          parent.members.emplace_back(std::move(top.key), done);
        } else {
          parent.elements.push_back(done);
        }
        skip_ws();
        if (eat(',')) {
          skip_ws();
          if (top.object) {
            // The name was moved out above and read_string appends to its argument, so the string
            // must be emptied before it is used again.
            top.key.clear();
            if (auto st = read_key(top.key); !st) return st;
          }
          break;  // read the next value
        }
        // The bracket has to match the kind of the open container: "[1}" is refused. Sorting waits
        // until this point because a later member can still replace an earlier one.
        if (eat(top.object ? '}' : ']')) {
          if (top.object) finish_object(nodes_[top.node]);
          done = top.node;
          stack.pop_back();
          continue;
        }
        return fail("expected ',' or a closing bracket");
      }
    }
  }

  // The caller has checked that a character is left at pos_. A node is added after its text was
  // read successfully, so a failure here adds none.
  Result<std::uint32_t> read_scalar() {
    char c = s_[pos_];
    if (c == '"') {
      std::string text;
      if (auto st = read_string(text); !st) return Error{st.error()};
      std::uint32_t idx = add(JsonKind::string);
      nodes_[idx].text = std::move(text);
      return idx;
    }
    if (c == '-' || is_digit(c)) return read_number();
    for (auto [word, kind, flag] : {std::tuple{std::string_view("true"), JsonKind::boolean, true},
                                    std::tuple{std::string_view("false"), JsonKind::boolean, false},
                                    std::tuple{std::string_view("null"), JsonKind::null, false}}) {
      // Matches just the letters of the word. In "truex" the leftover "x" is refused by whatever
      // check comes next, as a trailing character or a missing comma.
      if (s_.substr(pos_, word.size()) == word) {
        pos_ += word.size();
        std::uint32_t idx = add(kind);
        nodes_[idx].boolean = flag;
        return idx;
      }
    }
    return fail("unexpected character");
  }

  // Checks the JSON grammar by hand before any conversion, because the conversion functions accept
  // more, such as leading zeros. In "01" the number ends after "0", and the "1" left over is
  // refused by the caller's next check.
  Result<std::uint32_t> read_number() {
    size_t start = pos_;
    bool negative = eat('-');
    size_t int_start = pos_;
    if (pos_ >= s_.size() || !is_digit(s_[pos_])) return fail("bad number");
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
    }
    std::string_view int_digits = s_.substr(int_start, pos_ - int_start);
    bool whole = true;
    if (eat('.')) {
      whole = false;
      if (pos_ >= s_.size() || !is_digit(s_[pos_])) return fail("bad number");
      while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      whole = false;
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (pos_ >= s_.size() || !is_digit(s_[pos_])) return fail("bad number");
      while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
    }
    std::string_view raw = s_.substr(start, pos_ - start);
    // A whole number inside the 64-bit range is an integer and keeps its
    // digits; "-0" has no integer form (it is the double minus zero).
    if (whole) {
      // The two bounds are 2^63 for the digits after a minus sign and 2^64 - 1 without one.
      // 18446744073709551615 keeps its digits, while 18446744073709551616 becomes a double and is
      // written as 1.8446744073709552e19.
      bool fits = negative ? int_digits != "0" && digits_at_most(int_digits, "9223372036854775808")
                           : digits_at_most(int_digits, "18446744073709551615");
      if (fits) {
        std::uint32_t idx = add(JsonKind::integer);
        nodes_[idx].text = std::string(raw);
        return idx;
      }
    }
    // Numbers with a fraction or an exponent arrive here even if their value is whole: 1e3 is
    // stored as "1000.0", whereas 1000 stays "1000". The two spellings therefore give different
    // canonical texts.
    auto value = read_double(raw);
    if (!value) return Error{value.error()};
    std::uint32_t idx = add(JsonKind::real);
    nodes_[idx].text = canonical_double(*value);
    return idx;
  }

  Result<std::uint32_t> read_hex4() {
    // pos_ never passes the end of the text, so the subtraction cannot wrap around.
    if (s_.size() - pos_ < 4) return fail("bad escape");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= c - '0';
      else if (c >= 'a' && c <= 'f')
        v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v |= c - 'A' + 10;
      else
        return fail("bad escape");
    }
    return v;
  }

  // Copies one well-formed UTF-8 sequence starting at pos_.
  Status copy_utf8(std::string& out) {
    // Works on a copy of the position, so pos_ moves on only once the whole sequence has been
    // accepted.
    size_t end = pos_;
    if (!next_code_point(s_, end)) return fail("invalid UTF-8");
    const size_t n = end - pos_;
    out.append(s_.substr(pos_, n));
    pos_ += n;
    return ok_status();
  }

  // Expects pos_ at the opening quotation mark, which both callers have checked, and appends the
  // decoded text to `out`.
  Status read_string(std::string& out) {
    ++pos_;  // opening quotation mark
    for (;;) {
      if (pos_ >= s_.size()) return fail("unterminated string");
      char c = s_[pos_];
      if (c == '"') {
        ++pos_;
        return ok_status();
      }
      // Control characters below U+0020 must be written as escapes; U+007F may stand as it is.
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in string");
      if (c != '\\') {
        if (auto st = copy_utf8(out); !st) return st;
        continue;
      }
      ++pos_;
      if (pos_ >= s_.size()) return fail("bad escape");
      char e = s_[pos_++];
      if (auto simple = json_simple_escape(e)) {
        out += *simple;
        continue;
      }
      switch (e) {
        case 'u': {
          auto hi = read_hex4();
          if (!hi) return Status(Error{hi.error()});
          std::uint32_t cp = *hi;
          // A low surrogate is valid only as the second half of a pair, which is consumed below
          // together with its high half.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("unpaired surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (s_.substr(pos_, 2) != "\\u") return fail("unpaired surrogate");
            pos_ += 2;
            auto lo = read_hex4();
            if (!lo) return Status(Error{lo.error()});
            if (*lo < 0xDC00 || *lo > 0xDFFF) return fail("unpaired surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*lo - 0xDC00);
          }
          append_utf8(out, cp);
          break;
        }
        default:
          return fail("bad escape");
      }
    }
  }
};

}  // namespace

// Takes the shortest digits from to_chars and places the decimal point itself, so the layout
// follows the rules here and not the library's. 12.34 arrives as "1.234e+01", giving digits "1234"
// and n = 2, hence "12" and "34" around the point.
std::string canonical_double(double value) {
  // Zero has no leading digit to derive n from. Minus zero also compares equal to 0, so the sign
  // bit decides.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  // Shortest round-trip digits in scientific form, e.g. "-1.5e-07".
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exp10 = 0;
  std::string_view exp_text = sci.substr(e + 1);
  // from_chars reads a minus sign but refuses a plus sign.
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);
  // n: the decimal exponent with 10^(n-1) <= |x| < 10^n.
  int n = exp10 + 1;
  int len = static_cast<int>(digits.size());
  if (n >= 1 && n <= 16) {
    // No digits are left for the fraction: 1000 has the digit "1" and n = 4, so three zeros and
    // ".0" follow. The ".0" keeps the double apart from the integer 1000.
    if (len <= n) {
      out += digits;
      out.append(static_cast<size_t>(n - len), '0');
      out += ".0";
    } else {
      out += digits.substr(0, static_cast<size_t>(n));
      out += '.';
      out += digits.substr(static_cast<size_t>(n));
    }
  } else if (n >= -4 && n <= 0) {
    out += "0.";
    // 0.001234 has n = -2, so two zeros stand between the point and the digits.
    out.append(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (len > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    // to_string writes neither a plus sign nor leading zeros, so "1.5e-07" comes out as "1.5e-7".
    out += std::to_string(n - 1);
  }
  return out;
}

Result<JsonDocument> JsonDocument::parse(std::string_view text) {
  JsonDocument doc;
  Parser parser(text, doc.nodes_);
  if (auto st = parser.run(); !st) return Error{st.error()};
  return doc;
}

std::optional<std::uint32_t> JsonDocument::member_index(const JsonNode& object, std::string_view name) const {
  if (object.kind != JsonKind::object) return std::nullopt;
  // The binary search relies on the order that finish_object leaves behind and must compare names
  // in the same way.
  auto it = std::lower_bound(object.members.begin(), object.members.end(), name,
                             [](const auto& m, std::string_view n) { return std::string_view(m.first) < n; });
  if (it == object.members.end() || it->first != name) return std::nullopt;
  return it->second;
}

const JsonNode* JsonDocument::member(const JsonNode& object, std::string_view name) const {
  auto index = member_index(object, name);
  // The pointer leads into the document's own nodes and must not be used after the document is
  // gone.
  return index ? &nodes_[*index] : nullptr;
}

std::string JsonDocument::canonical(std::uint32_t index) const {
  std::string out;
  // Each frame: a container and how many of its children are written.
  struct Frame {
    std::uint32_t node;
    size_t next;
  };
  std::vector<Frame> stack;
  // Writes a scalar completely, but of a container just the opening bracket; the loop below adds
  // its children, commas and closing bracket.
  auto open = [&](std::uint32_t idx) {
    const JsonNode& n = nodes_[idx];
    switch (n.kind) {
      case JsonKind::null:
        out += "null";
        break;
      case JsonKind::boolean:
        out += n.boolean ? "true" : "false";
        break;
      case JsonKind::integer:
      case JsonKind::real:
        out += n.text;
        break;
      case JsonKind::string:
        append_json_string(out, n.text);
        break;
      case JsonKind::array:
        out += '[';
        stack.push_back(Frame{idx, 0});
        break;
      case JsonKind::object:
        out += '{';
        stack.push_back(Frame{idx, 0});
        break;
    }
  };
  open(index);
  while (!stack.empty()) {
    Frame& top = stack.back();
    const JsonNode& n = nodes_[top.node];
    bool object = n.kind == JsonKind::object;
    size_t count = object ? n.members.size() : n.elements.size();
    // An empty container meets this condition on its first turn, so "[" is followed directly by
    // "]".
    if (top.next == count) {
      out += object ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (top.next > 0) out += ',';
    std::uint32_t child;
    if (object) {
      append_json_string(out, n.members[top.next].first);
      out += ':';
      child = n.members[top.next].second;
    } else {
      child = n.elements[top.next];
    }
    // Must happen before open(), which can reallocate the stack; otherwise the count would be
    // written through a dangling reference.
    ++top.next;
    open(child);  // may push, invalidating `top`
  }
  return out;
}

Result<std::string> canonical_json(std::string_view json_text) {
  auto doc = JsonDocument::parse(json_text);
  if (!doc) return Error{doc.error()};
  return doc->canonical(doc->root());
}

}  // namespace calverond::law_data
