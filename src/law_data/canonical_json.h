// A JSON reader that keeps what a signature over JSON depends on, and the
// canonical writer that turns a parsed value into the one text that is signed.
//
// The reader differs from a general-purpose one on purpose:
// - every number keeps the kind it was written as: an integer inside the
//   64-bit range stays an integer (and keeps every digit), anything else is a
//   double;
// - object members are kept sorted by the UTF-8 bytes of their names, and of
//   a name given twice only the later member remains;
// - nesting depth is bounded by memory only: reading, writing and freeing use
//   explicit stacks, so a deeply nested file cannot exhaust the call stack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace calverond::law_data {

enum class JsonKind : std::uint8_t { null, boolean, integer, real, string, array, object };

struct JsonNode {
  JsonKind kind = JsonKind::null;
  bool boolean = false;
  // string: the decoded UTF-8 text; integer and real: the number's canonical
  // text (an integer exactly as its digits were written).
  std::string text;
  // array: the elements' node indices, in order.
  std::vector<std::uint32_t> elements;
  // object: (name, node index), sorted by name bytes, names unique.
  std::vector<std::pair<std::string, std::uint32_t>> members;
};

class JsonDocument {
 public:
  // Parses one JSON value (RFC 8259) with optional white space around it.
  // Anything else around the value, a byte-order mark included, invalid
  // UTF-8, an unpaired surrogate escape, and a number too large for a double
  // are errors. The error text is a short English description for
  // diagnostics; callers show their own message.
  static Result<JsonDocument> parse(std::string_view text);

  std::uint32_t root() const { return 0; }
  const JsonNode& node(std::uint32_t index) const { return nodes_[index]; }
  // The member named `name` of an object node, or nullptr (also for a node
  // that is not an object).
  const JsonNode* member(const JsonNode& object, std::string_view name) const;
  std::optional<std::uint32_t> member_index(const JsonNode& object, std::string_view name) const;

  // The canonical text of the value at `index`: no white space, names in
  // byte order, strings escaped minimally, numbers in their canonical text.
  std::string canonical(std::uint32_t index) const;

 private:
  std::vector<JsonNode> nodes_;
};

// Shortest text that reads back to the same double, laid out positionally for
// decimal exponents 1..16 ("1000.0", "12.34") and -4..0 ("0.001234"), in
// exponent notation otherwise ("1e16", "1.5e-7"); zero is "0.0" or "-0.0".
// `value` must be finite.
std::string canonical_double(double value);

// Parses `json_text` and writes its canonical form.
Result<std::string> canonical_json(std::string_view json_text);

}  // namespace calverond::law_data
