// Argument decoding and answers shared by the platform plugins. A plugin's
// arguments arrive as one JSON object; a missing or mistyped argument is
// refused with the shell's own text and the command does not run.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "shell/ipc.h"

namespace calverond::shell::plugin_args {

using json = nlohmann::json;

inline std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

// The JSON object of a call; an empty body counts as {}.
inline Result<json> parse_object(const Payload& payload, std::string_view command) {
  if (payload.kind != Payload::Kind::Json) return fail(invalid_args("payload", command, "expected a JSON object"));
  if (payload.json.empty()) return json::object();
  json value = json::parse(payload.json, nullptr, false);
  if (value.is_discarded() || !value.is_object())
    return fail(invalid_args("payload", command, "expected a JSON object"));
  return value;
}

inline Result<std::string> required_string(const json& args, std::string_view key, std::string_view command) {
  auto it = args.find(std::string(key));
  if (it == args.end() || it->is_null()) return fail(invalid_args(key, command, "command " + std::string(command) + " missing required key " + std::string(key)));
  if (!it->is_string()) return fail(invalid_args(key, command, "invalid type: expected a string"));
  return it->get<std::string>();
}

inline Result<std::optional<std::string>> optional_string(const json& args, std::string_view key,
                                                          std::string_view command) {
  auto it = args.find(std::string(key));
  if (it == args.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return fail(invalid_args(key, command, "invalid type: expected a string"));
  return std::optional<std::string>(it->get<std::string>());
}

inline Result<bool> optional_bool(const json& args, std::string_view key, std::string_view command, bool fallback) {
  auto it = args.find(std::string(key));
  if (it == args.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) return fail(invalid_args(key, command, "invalid type: expected a boolean"));
  return it->get<bool>();
}

// An optional object argument ("options"); absent or null gives {}.
inline Result<json> optional_object(const json& args, std::string_view key, std::string_view command) {
  auto it = args.find(std::string(key));
  if (it == args.end() || it->is_null()) return json::object();
  if (!it->is_object()) return fail(invalid_args(key, command, "invalid type: expected an object"));
  return *it;
}

// JSON text of a value; texts that are not valid UTF-8 keep their readable
// part (invalid bytes become U+FFFD) instead of failing the answer.
inline std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }
inline std::string dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

inline void reject(Responder& responder, const std::string& text) { responder.error_json(dump(json(text))); }

}  // namespace calverond::shell::plugin_args
