// One IPC call as both backends deliver it, and its one-time responder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace calverond::shell {

// What the page sent: a JSON text (application/json) or raw bytes.
struct Payload {
  enum class Kind { Json, Bytes };
  Kind kind = Kind::Json;
  std::string json = "{}";          // the JSON text when kind == Json
  std::vector<std::uint8_t> bytes;  // the body when kind == Bytes
};

// The bytes of an answer, held in whichever container produced them, so a
// large text (a whole backup) is handed to the backend without a copy.
class Body {
 public:
  Body() = default;
  Body(std::vector<std::uint8_t> bytes) : held_(std::move(bytes)) {}  // NOLINT: implicit by design
  Body(std::string text) : held_(std::move(text)) {}                  // NOLINT: implicit by design
  std::string_view view() const {
    return std::visit([](const auto& h) { return std::string_view(reinterpret_cast<const char*>(h.data()), h.size()); },
                      held_);
  }
  std::size_t size() const { return view().size(); }

 private:
  std::variant<std::vector<std::uint8_t>, std::string> held_;
};

// Answers an IPC call exactly once, from any thread. Later calls are ignored.
class Responder {
 public:
  virtual ~Responder() = default;
  void ok_json(std::string json_text) { answer(200, "application/json", std::move(json_text)); }
  void ok_bytes(std::vector<std::uint8_t> bytes) { answer(200, "application/octet-stream", std::move(bytes)); }
  // `error_json` is a JSON value, normally a JSON string.
  void error_json(std::string error_json) { answer(400, "application/json", std::move(error_json)); }
  // Convenience: rejects with a plain text, written as a JSON string.
  void error_text(const std::string& text);

 protected:
  virtual void answer(int status, const char* content_type, Body body) = 0;
};

struct IpcCall {
  std::string command;  // URL-decoded command name
  Payload payload;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string window_label = "main";
  bool local_origin = true;  // the call comes from the application's own pages
  std::shared_ptr<Responder> responder;
};

}  // namespace calverond::shell
