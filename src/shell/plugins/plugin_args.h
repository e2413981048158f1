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

// No plugin argument nests more than a few levels. The tree's copies,
// comparisons and dumps recurse once per level, so a payload nested far
// deeper (a hostile caller's [[[[…]]]]) is refused before it is parsed.
inline constexpr int kMaxNesting = 128;

// Whether arrays and objects nest deeper than `limit` in JSON text; a
// single pass over the bytes that skips strings.
inline bool nesting_exceeds(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// JSON never holds a raw NUL byte, yet the document library's reader takes
// one for the end of the text: "{…}" NUL "{…}" would pass as its first
// object, and what follows the NUL would be read by no one.
inline bool has_raw_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The JSON object of a call; an empty body counts as {}.
inline Result<json> parse_object(const Payload& payload, std::string_view command) {
  if (payload.kind != Payload::Kind::Json) return fail(invalid_args("payload", command, "expected a JSON object"));
  if (payload.json.empty()) return json::object();
  if (has_raw_nul(payload.json)) return fail(invalid_args("payload", command, "expected a JSON object"));
  if (nesting_exceeds(payload.json, kMaxNesting))
    return fail(invalid_args("payload", command, "recursion limit exceeded: nested deeper than 128 levels"));
  json value = json::parse(payload.json, nullptr, false);
  if (value.is_discarded() || !value.is_object())
    return fail(invalid_args("payload", command, "expected a JSON object"));
  return value;
}

// Refuses a missing or mistyped string argument; what it holds stays in
// `args`, so a long text can be moved out rather than copied.
inline Status check_required_string(const json& args, std::string_view key, std::string_view command) {
  auto it = args.find(std::string(key));
  if (it == args.end() || it->is_null())
    return fail(
        invalid_args(key, command, "command " + std::string(command) + " missing required key " + std::string(key)));
  if (!it->is_string()) return fail(invalid_args(key, command, "invalid type: expected a string"));
  return ok_status();
}

inline Result<std::string> required_string(const json& args, std::string_view key, std::string_view command) {
  if (auto checked = check_required_string(args, key, command); !checked) return checked.error();
  return args.find(std::string(key))->get<std::string>();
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
