// The application's own commands as the dispatcher sees them: a name, the
// arguments in decoding order with their kinds, and a body adapter that turns
// decoded arguments into a call of the command body and its result into an
// Answer. Adapters live in src/lib/handlers/, one file per area; the table in
// command_table.cpp is the one place that says which commands exist.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/app.h"
#include "shell/ipc.h"

namespace calverond::lib {

enum class ArgKind {
  Text,          // a JSON string
  Flag,          // true or false
  Count,         // a JSON integer 0 .. 2^64-1
  ByteList,      // an array of integers 0 .. 255
  TextList,      // an array of strings
  OptionalText,  // absent, null or a string
  Handle,        // injected: the running application
  State,         // injected: a managed state, looked up by type
};

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
  // For ArgKind::State: finds the registered state (null when not managed).
  std::shared_ptr<void> (*lookup)(shell::StateRegistry&) = nullptr;
};

// An injected managed state of type T under the key "state".
template <typename T>
constexpr ArgSpec state_arg() {
  return ArgSpec{"state", ArgKind::State, [](shell::StateRegistry& r) -> std::shared_ptr<void> { return r.get<T>(); }};
}
constexpr ArgSpec handle_arg() { return ArgSpec{"app", ArgKind::Handle}; }

using ArgValue = std::variant<std::monostate, std::string, bool, std::uint64_t, std::vector<std::uint8_t>,
                              std::vector<std::string>, std::optional<std::string>, std::shared_ptr<void>>;

// Decoded arguments, by position in the command's argument list.
class Args {
 public:
  Args(shell::AppHandle& app, std::vector<ArgValue> values) : app_(&app), values_(std::move(values)) {}
  shell::AppHandle& app() const { return *app_; }
  const std::string& text(std::size_t i) const { return std::get<std::string>(values_[i]); }
  std::string& text(std::size_t i) { return std::get<std::string>(values_[i]); }
  bool flag(std::size_t i) const { return std::get<bool>(values_[i]); }
  std::uint64_t count(std::size_t i) const { return std::get<std::uint64_t>(values_[i]); }
  std::vector<std::uint8_t>& bytes(std::size_t i) { return std::get<std::vector<std::uint8_t>>(values_[i]); }
  std::vector<std::string>& texts(std::size_t i) { return std::get<std::vector<std::string>>(values_[i]); }
  const std::optional<std::string>& optional_text(std::size_t i) const {
    return std::get<std::optional<std::string>>(values_[i]);
  }
  template <typename T>
  std::shared_ptr<T> state(std::size_t i) const {
    return std::static_pointer_cast<T>(std::get<std::shared_ptr<void>>(values_[i]));
  }

 private:
  shell::AppHandle* app_;
  std::vector<ArgValue> values_;
};

// What a command answers: null, a JSON value (records with snake_case keys in
// field order), a JSON text already written (a large answer sent as it is),
// raw bytes, a byte sequence written as a JSON array of integers, or one
// error text.
class Answer {
 public:
  enum class Kind { Null, Json, JsonText, RawBytes, ByteArray, Error };
  static Answer null() { return Answer(Kind::Null); }
  static Answer json(nlohmann::ordered_json value) {
    Answer a(Kind::Json);
    a.json_ = std::move(value);
    return a;
  }
  static Answer json_text(std::string text) {
    Answer a(Kind::JsonText);
    a.text_ = std::move(text);
    return a;
  }
  static Answer raw_bytes(std::vector<std::uint8_t> bytes) {
    Answer a(Kind::RawBytes);
    a.bytes_ = std::move(bytes);
    return a;
  }
  static Answer byte_array(std::vector<std::uint8_t> bytes) {
    Answer a(Kind::ByteArray);
    a.bytes_ = std::move(bytes);
    return a;
  }
  static Answer error(std::string text) {
    Answer a(Kind::Error);
    a.text_ = std::move(text);
    return a;
  }
  Kind kind() const { return kind_; }
  const nlohmann::ordered_json& json_value() const { return json_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  const std::string& error_text() const { return text_; }
  // The written JSON text of a JsonText answer, to be moved out once.
  std::string& json_text() { return text_; }

 private:
  explicit Answer(Kind k) : kind_(k) {}
  Kind kind_;
  nlohmann::ordered_json json_;
  std::vector<std::uint8_t> bytes_;
  std::string text_;  // the JSON text or the error text
};

// Answers an asynchronous call; may be called from any thread, once.
using Reply = std::function<void(Answer)>;

struct CommandSpec {
  std::string_view name;
  std::span<const ArgSpec> args;
  Answer (*sync)(Args& args) = nullptr;             // synchronous commands
  void (*async)(Args args, Reply reply) = nullptr;  // ocr_recognize, ollama_request
  // The byte-list argument that a raw-bytes body fills. With such a body the
  // other arguments travel as request headers named by their keys (a page's
  // pixels then go as they are, not as megabytes of JSON numbers). Empty: the
  // command takes a JSON body only.
  std::string_view body_arg = {};
};

// The fixed table of the application's commands.
std::span<const CommandSpec* const> command_table();

// Finds the command by its exact name, or nothing.
const CommandSpec* find_command(std::string_view name);

// Decodes the arguments of `spec` from `payload` (and, for a raw-bytes body,
// from the request's `headers`, lower-case names); the error is the text the
// call is rejected with. A raw-bytes body that fills an argument is moved
// out of `payload`, not copied: a page's pixels are held once.
Result<Args> decode_args(const CommandSpec& spec, shell::Payload& payload, shell::AppHandle& app,
                         const std::map<std::string, std::string>& headers = {});

// Sends an Answer through a responder ("JSON error: {}" when the value
// cannot be written as JSON). Large bodies are moved out of the answer.
void send_answer(shell::Responder& responder, Answer answer);

// The shell's handler of application commands.
bool dispatch_command(shell::IpcCall& call, shell::AppHandle& app);

}  // namespace calverond::lib
