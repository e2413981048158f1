// What an SQL call's body reads as, written out as one text so that two
// readings compare with ==: the verdict, the arguments besides "values", and
// every value with its kind and exact bits. The reference reading is the
// document path: the whole body parsed as a plugin's object, then its
// "values" member converted. The one-pass reader must give the same text for
// every body. Shared by the table test and the differential fuzz target.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/plugins/plugin_args.h"
#include "shell/plugins/sql_values.h"

namespace calverond::shell::testing {

inline std::string describe_values(const SqlValues& values) {
  std::string out = values.is_array() ? "array" : "not-array";
  out += values.scalars_only() ? " scalars [" : " containers [";
  for (std::size_t i = 0; i < values.size(); ++i) {
    const SqlValue& v = values[i];
    if (i > 0) out += ", ";
    switch (v.kind) {
      case SqlValue::Kind::Null:
        out += "null";
        break;
      case SqlValue::Kind::Integer:
        out += "int " + std::to_string(v.integer);
        break;
      case SqlValue::Kind::Real:
        out += "real " + std::to_string(std::bit_cast<std::uint64_t>(v.real));
        break;
      case SqlValue::Kind::Text:
        out += "text " + plugin_args::dump(nlohmann::json(std::string(values.text(v))));
        break;
    }
  }
  return out + "]";
}

// The arguments besides "values", then the values.
inline std::string describe_call(nlohmann::json object, const SqlValues& values) {
  object.erase("values");
  return "ok " + plugin_args::dump(object) + " " + describe_values(values);
}

inline std::string read_by_document(std::string_view body) {
  Payload payload;
  payload.json = std::string(body);
  auto object = plugin_args::parse_object(payload, "select");
  if (!object) return "refused " + object.error();
  auto it = object->find("values");
  const SqlValues values = SqlValues::from_json(it == object->end() ? nlohmann::json() : *it);
  return describe_call(std::move(*object), values);
}

inline std::string read_in_one_pass(std::string_view body) {
  Payload payload;
  payload.json = std::string(body);
  auto call = parse_sql_call(payload, "select");
  if (!call) return "refused " + call.error();
  return describe_call(std::move(call->object), call->values);
}

}  // namespace calverond::shell::testing
