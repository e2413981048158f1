// Adapters of the language-model bridge: ollama_request (asynchronous, its
// exchange on the runtime's pool for blocking work) and ollama_cancel.
#include "lib/command.h"
#include "ollama/ollama_request.h"

namespace calverond::lib {
namespace {

nlohmann::ordered_json response_json(const ollama::OllamaResponse& response) {
  nlohmann::ordered_json j;
  j["status"] = response.status;
  j["body"] = response.body;
  return j;
}

constexpr ArgSpec kRequestArgs[] = {
    {"id", ArgKind::Text},
    {"path", ArgKind::Text},
    {"body", ArgKind::OptionalText},
    state_arg<ollama::OllamaState>(),
};
// Positions follow kRequestArgs: 0 id, 1 path, 2 body, 3 state. The answer goes out when the
// exchange calls back, so reply is moved into that callback.
void ollama_request_body(Args args, Reply reply) {
  // Named here so that the lambda holds the runtime itself and does not reach through args, which
  // is gone once this function returns.
  shell::Runtime& runtime = args.app().runtime();
  ollama::ollama_request(
      args.state<ollama::OllamaState>(3), std::move(args.text(0)), std::move(args.text(1)), args.optional_text(2),
      [&runtime](std::function<void()> work) { runtime.spawn_blocking(std::move(work)); },
      [reply = std::move(reply)](Result<ollama::OllamaResponse> result) {
        reply(result ? Answer::json(response_json(*result)) : Answer::error(result.error()));
      });
}

constexpr ArgSpec kCancelArgs[] = {
    {"id", ArgKind::Text},
    state_arg<ollama::OllamaState>(),
};
Answer ollama_cancel_body(Args& args) {
  // Nothing is reported back about the cancelling itself: the answer is null in every case.
  ollama::ollama_cancel(*args.state<ollama::OllamaState>(1), args.text(0));
  return Answer::null();
}

}  // namespace

// An asynchronous command leaves the third field null and gives its body in the fourth.
extern const CommandSpec kOllamaRequest{"ollama_request", kRequestArgs, nullptr, &ollama_request_body};
extern const CommandSpec kOllamaCancel{"ollama_cancel", kCancelArgs, &ollama_cancel_body};

}  // namespace calverond::lib
