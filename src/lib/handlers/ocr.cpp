// Adapters of the OCR commands: ocr_recognize (asynchronous, the recognition
// on the runtime's pool for blocking work) and ocr_cancel.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "lib/command.h"
#include "ocr_command/ocr_commands.h"
#include "ocr_rapid/embedded_models.h"

namespace calverond::lib {
namespace {

// A 32-bit float as the JSON writer should print it: the double nearest to the
// float's shortest decimal text (so 0.98765f is written "0.98765", not with
// the seventeen digits of its exact value), or null when not finite. A whole
// number goes in as an integer, which the writer prints without the ".0" it
// adds to every double.
nlohmann::ordered_json float_json(float v) {
  if (!std::isfinite(v)) return nullptr;
  const std::string text = ocr::float_text(v);
  if (text.find_first_of(".eE") == std::string::npos) {
    int64_t whole = 0;
    std::from_chars(text.data(), text.data() + text.size(), whole);
    return whole;
  }
  double d = v;
  std::from_chars(text.data(), text.data() + text.size(), d);  // independent of the C locale
  return d;
}

nlohmann::ordered_json lines_json(const std::vector<ocr::OcrLine>& lines) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const ocr::OcrLine& line : lines) {
    nlohmann::ordered_json j;
    j["text"] = line.text;
    j["score"] = float_json(line.score);
    nlohmann::ordered_json box = nlohmann::ordered_json::array();
    for (const auto& corner : line.box) box.push_back({float_json(corner[0]), float_json(corner[1])});
    j["box"] = std::move(box);
    out.push_back(std::move(j));
  }
  return out;
}

constexpr ArgSpec kRecognizeArgs[] = {
    {"id", ArgKind::Text},         {"width", ArgKind::Count},  {"height", ArgKind::Count},
    {"pixels", ArgKind::ByteList}, state_arg<ocr::OcrState>(),
};
void ocr_recognize_body(Args args, Reply reply) {
  shell::Runtime& runtime = args.app().runtime();
  ocr::ocr_recognize(
      std::move(args.text(0)), args.count(1), args.count(2), std::move(args.bytes(3)), args.state<ocr::OcrState>(4),
      ocr::process_ocr_engine(), [&runtime](std::function<void()> work) { runtime.spawn_blocking(std::move(work)); },
      [reply = std::move(reply)](Result<std::vector<ocr::OcrLine>> result) {
        reply(result ? Answer::json(lines_json(*result)) : Answer::error(result.error()));
      });
}

constexpr ArgSpec kCancelArgs[] = {
    {"id", ArgKind::Text},
    state_arg<ocr::OcrState>(),
};
Answer ocr_cancel_body(Args& args) {
  ocr::ocr_cancel(*args.state<ocr::OcrState>(1), args.text(0));
  return Answer::null();
}

}  // namespace

// The pixels come as the raw body (id, width and height as headers) or in
// the JSON object.
extern const CommandSpec kOcrRecognize{"ocr_recognize", kRecognizeArgs, nullptr, &ocr_recognize_body, "pixels"};
extern const CommandSpec kOcrCancel{"ocr_cancel", kCancelArgs, &ocr_cancel_body};

}  // namespace calverond::lib
