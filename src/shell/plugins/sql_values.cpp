#include "shell/plugins/sql_values.h"

#include <limits>

#include "shell/plugins/plugin_args.h"

namespace calverond::shell {

using json = nlohmann::json;

SqlValue& SqlValues::next() {
  if (size_ % kChunk == 0) chunks_.push_back(std::make_unique<SqlValue[]>(kChunk));
  SqlValue& v = chunks_.back()[size_ % kChunk];
  ++size_;
  v.text_size = 0;
  return v;
}

void SqlValues::push_null() {
  SqlValue& v = next();
  v.kind = SqlValue::Kind::Null;
  v.integer = 0;
}

void SqlValues::push_integer(std::int64_t i) {
  SqlValue& v = next();
  v.kind = SqlValue::Kind::Integer;
  v.integer = i;
}

void SqlValues::push_unsigned(std::uint64_t u) {
  if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    push_integer(static_cast<std::int64_t>(u));
  else
    push_real(static_cast<double>(u));
}

void SqlValues::push_real(double d) {
  SqlValue& v = next();
  v.kind = SqlValue::Kind::Real;
  v.real = d;
}

bool SqlValues::push_text(std::string_view s) {
  if (s.size() > std::numeric_limits<std::uint32_t>::max()) return false;
  const std::size_t at = texts_.size();
  texts_.append(s);
  SqlValue& v = next();
  v.kind = SqlValue::Kind::Text;
  v.text_at = at;
  v.text_size = static_cast<std::uint32_t>(s.size());
  return true;
}

void SqlValues::clear() {
  chunks_.clear();
  size_ = 0;
  texts_.clear();
  is_array_ = true;
  scalars_only_ = true;
}

SqlValues SqlValues::from_json(const json& values) {
  SqlValues out;
  if (values.is_null()) return out;
  if (!values.is_array()) {
    out.mark_not_array();
    return out;
  }
  for (const auto& v : values) {
    switch (v.type()) {
      case json::value_t::null:
        out.push_null();
        break;
      case json::value_t::boolean:
        out.push_integer(v.get<bool>() ? 1 : 0);
        break;
      case json::value_t::number_integer:
        out.push_integer(v.get<std::int64_t>());
        break;
      case json::value_t::number_unsigned:
        out.push_unsigned(v.get<std::uint64_t>());
        break;
      case json::value_t::number_float:
        out.push_real(v.get<double>());
        break;
      case json::value_t::string:
        out.push_text(v.get_ref<const std::string&>());
        break;
      default:
        out.mark_container();
    }
  }
  return out;
}

namespace {

// Reads a call's body with the document library's own parser, so exactly
// the same texts are accepted and refused, and builds the object with its
// own builder, except that the value of the top-level "values" member goes
// to the compact list and the object holds null in its place.
class CallReader {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  CallReader(json& root, SqlValues& values) : dom_(root, false), values_(values) {}

  bool null() {
    return scalar([&] { values_.push_null(); }, [&] { return dom_.null(); }, true);
  }
  bool boolean(bool b) {
    return scalar([&] { values_.push_integer(b ? 1 : 0); }, [&] { return dom_.boolean(b); });
  }
  bool number_integer(number_integer_t i) {
    return scalar([&] { values_.push_integer(i); }, [&] { return dom_.number_integer(i); });
  }
  bool number_unsigned(number_unsigned_t u) {
    return scalar([&] { values_.push_unsigned(u); }, [&] { return dom_.number_unsigned(u); });
  }
  bool number_float(number_float_t d, const string_t& s) {
    return scalar([&] { values_.push_real(d); }, [&] { return dom_.number_float(d, s); });
  }
  bool string(string_t& s) {
    // A text of 4 GiB or more cannot come through the shell's transports.
    bool held = true;
    const bool ok = scalar([&] { held = values_.push_text(s); }, [&] { return dom_.string(s); });
    return ok && held;
  }
  bool binary(binary_t& b) {
    return scalar([&] { values_.mark_container(); }, [&] { return dom_.binary(b); });
  }

  bool start_object(std::size_t n) {
    return open(false, [&] { return dom_.start_object(n); });
  }
  bool start_array(std::size_t n) {
    return open(true, [&] { return dom_.start_array(n); });
  }
  bool end_object() {
    return close([&] { return dom_.end_object(); });
  }
  bool end_array() {
    return close([&] { return dom_.end_array(); });
  }

  bool key(string_t& k) {
    if (skip_ > 0) return true;
    if (depth_ == 1 && k == "values") {
      // A later "values" member replaces an earlier one, as in the object.
      values_.clear();
      at_values_ = true;
    }
    return dom_.key(k);
  }

  bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& e) {
    return dom_.parse_error(at, token, e);
  }

 private:
  // A value in the values array goes to the list; the value of "values"
  // itself, when it is not an array, is only noted; anything else is the
  // object's.
  template <typename Push, typename Dom>
  bool scalar(Push push, Dom dom, bool is_null = false) {
    if (skip_ > 0) return true;
    if (at_values_) {
      at_values_ = false;
      if (!is_null) values_.mark_not_array();
      return dom_.null();
    }
    if (in_values_ && depth_ == 2) {
      push();
      return true;
    }
    return dom();
  }

  // Every array and object opened raises `depth_` and every close lowers
  // it, skipped ones included, so `depth_` is always the document's own
  // depth: a "values" key inside a skipped object is never taken for the
  // call's, and a close never reaches the builder for a level it lacks.
  template <typename Dom>
  bool open(bool array, Dom dom) {
    if (skip_ > 0) {
      ++skip_;
      ++depth_;
      return true;
    }
    if (at_values_) {
      at_values_ = false;
      ++depth_;
      if (array) {
        in_values_ = true;
      } else {
        values_.mark_not_array();
        skip_ = 1;
      }
      return dom_.null();
    }
    if (in_values_ && depth_ == 2) {
      // Refused later, whatever it holds; its contents are not read.
      values_.mark_container();
      ++depth_;
      skip_ = 1;
      return true;
    }
    ++depth_;
    return dom();
  }

  template <typename Dom>
  bool close(Dom dom) {
    --depth_;
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    if (in_values_ && depth_ == 1) {
      in_values_ = false;
      return true;
    }
    return dom();
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  SqlValues& values_;
  int depth_ = 0;           // arrays and objects open, the body's own included
  int skip_ = 0;            // levels open inside a container that is not read
  bool at_values_ = false;  // the next value is the top-level "values"
  bool in_values_ = false;  // inside the top-level "values" array
};

}  // namespace

Result<SqlCallArgs> parse_sql_call(const Payload& payload, std::string_view command) {
  SqlCallArgs out;
  if (payload.kind != Payload::Kind::Json)
    return fail(plugin_args::invalid_args("payload", command, "expected a JSON object"));
  if (payload.json.empty()) {
    out.object = json::object();
    return out;
  }
  if (plugin_args::has_raw_nul(payload.json))
    return fail(plugin_args::invalid_args("payload", command, "expected a JSON object"));
  if (plugin_args::nesting_exceeds(payload.json, plugin_args::kMaxNesting))
    return fail(
        plugin_args::invalid_args("payload", command, "recursion limit exceeded: nested deeper than 128 levels"));
  // No decoded text is longer than its JSON form.
  out.values.reserve_text(payload.json.size());
  CallReader reader(out.object, out.values);
  if (!json::sax_parse(payload.json, &reader) || !out.object.is_object())
    return fail(plugin_args::invalid_args("payload", command, "expected a JSON object"));
  return out;
}

}  // namespace calverond::shell
