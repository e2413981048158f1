// The values an SQL call binds to $1, $2 …, held compactly. A batch that
// restores a whole database carries hundreds of thousands of them; as a
// document tree each would cost a node, and most a string of its own, next
// to the request text they were read from. Here a value is 16 bytes and
// the texts share one buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "shell/ipc.h"

namespace calverond::shell {

// One bindable value. Booleans are integers (1, 0) and integers beyond a
// signed 64-bit one are reals, which is how SQLite would store them anyway.
struct SqlValue {
  enum class Kind : std::uint8_t { Null, Integer, Real, Text };
  union {
    std::int64_t integer;
    double real;
    std::uint64_t text_at;  // where the text starts in the list's buffer
  };
  std::uint32_t text_size;
  Kind kind;
};
static_assert(sizeof(SqlValue) == 16);

class SqlValues {
 public:
  SqlValues() = default;
  // The values of a JSON document; anything but an array, and arrays or
  // objects among its items, are kept as facts for `SqlitePool` to refuse.
  static SqlValues from_json(const nlohmann::json& values);

  // Whether the values came as an array (null or absent counts as an empty one).
  bool is_array() const { return is_array_; }
  // Whether no item was an array or an object.
  bool scalars_only() const { return scalars_only_; }
  std::size_t size() const { return size_; }
  const SqlValue& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  std::string_view text(const SqlValue& v) const { return std::string_view(texts_).substr(v.text_at, v.text_size); }

  void mark_not_array() { is_array_ = false; }
  void mark_container() { scalars_only_ = false; }
  // Sizes the text buffer once for texts of at most `bytes` in all, so it
  // never moves while it fills.
  void reserve_text(std::size_t bytes) { texts_.reserve(bytes); }
  void push_null();
  void push_integer(std::int64_t v);
  void push_unsigned(std::uint64_t v);
  void push_real(double v);
  // False when the text is too long to hold (4 GiB).
  bool push_text(std::string_view s);
  void clear();

 private:
  // Fixed-size chunks: the list grows without moving what it holds, so no
  // second copy of it exists while it grows.
  static constexpr std::size_t kChunk = 8192;
  SqlValue& next();

  std::vector<std::unique_ptr<SqlValue[]>> chunks_;
  std::size_t size_ = 0;
  std::string texts_;
  bool is_array_ = true;
  bool scalars_only_ = true;
};

// The arguments of an SQL call read from its request text in one pass:
// "values" straight into a list, every other member into `object` as the
// document parser would build it. A body that is not one JSON object, or
// that nests deeper than the plugins allow, is refused with the same text as
// for any plugin call.
struct SqlCallArgs {
  nlohmann::json object;
  SqlValues values;
};
Result<SqlCallArgs> parse_sql_call(const Payload& payload, std::string_view command);

}  // namespace calverond::shell
