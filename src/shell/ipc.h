// One IPC call as both backends deliver it, and its one-time responder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace calverond::shell {

// What the page sent: a JSON text (application/json) or raw bytes.
struct Payload {
  enum class Kind { Json, Bytes };
  Kind kind = Kind::Json;
  std::string json = "{}";           // the JSON text when kind == Json
  std::vector<std::uint8_t> bytes;   // the body when kind == Bytes
};

// Answers an IPC call exactly once, from any thread. Later calls are ignored.
class Responder {
 public:
  virtual ~Responder() = default;
  void ok_json(std::string json_text) { answer(200, "application/json", to_bytes(json_text)); }
  void ok_bytes(std::vector<std::uint8_t> bytes) { answer(200, "application/octet-stream", std::move(bytes)); }
  // `error_json` is a JSON value, normally a JSON string.
  void error_json(std::string error_json) { answer(400, "application/json", to_bytes(error_json)); }
  // Convenience: rejects with a plain text, written as a JSON string.
  void error_text(const std::string& text);

 protected:
  virtual void answer(int status, const char* content_type, std::vector<std::uint8_t> body) = 0;

 private:
  static std::vector<std::uint8_t> to_bytes(const std::string& s) { return {s.begin(), s.end()}; }
};

struct IpcCall {
  std::string command;                       // URL-decoded command name
  Payload payload;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string window_label = "main";
  bool local_origin = true;                  // the call comes from the application's own pages
  std::shared_ptr<Responder> responder;
};

}  // namespace calverond::shell
