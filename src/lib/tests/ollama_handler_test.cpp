// The two language-model commands through the dispatcher: argument names,
// the answer's JSON shape and the rejection text.
#include <gtest/gtest.h>

#include "lib/tests/fake_app.h"
#include "ollama/ollama_state.h"
#include "ollama/tests/test_support.h"

namespace calverond::lib {
namespace {

using ollama::testing::FakeServer;
using ollama::testing::http;
using namespace std::chrono_literals;

// The language-model state, pointed at a stand-in server.
std::shared_ptr<ollama::OllamaState> state_for(std::uint16_t port) {
  ollama::ExchangeSettings settings;
  settings.port = port;
  return std::make_shared<ollama::OllamaState>(settings);
}

// runtime() returns a reference to the temporary, but auto makes a copy, so the options outlive
// this statement. Each FakeApp takes them by value, which lets the tests share them.
const auto kRuntime = testing::FakeAppOptions().runtime(2, 8);

// The quotes belong to the value: bodies are compared as raw JSON text, and a rejection is a JSON
// string.
const std::string kRefused = "\"このPCのOllamaを使用できません\"";

TEST(OllamaCommands, AnswerStatusThenBodyOrTheOneFailureText) {
  FakeServer server(FakeServer::answer(http("HTTP/1.0 200 OK", "", R"({"version":"0.9.0"})")));
  testing::FakeApp app(kRuntime, state_for(server.port()));
  struct Case {
    std::string json;
    int status;
    std::string body;
  };
  // A missing body and a null body both succeed, while an empty string is refused, so "" does not
  // count as absent. The server's own JSON comes back as a string inside the answer, with its
  // quotes escaped.
  const Case cases[] = {
      {R"({"id":"a","path":"/api/version"})", 200, R"({"status":200,"body":"{\"version\":\"0.9.0\"}"})"},
      {R"({"id":"b","path":"/api/version","body":null})", 200, R"({"status":200,"body":"{\"version\":\"0.9.0\"}"})"},
      {R"({"id":"c","path":"/api/version","body":""})", 400, kRefused},
      {R"({"id":"d","path":"/api/show","body":"{\"model\":\"other\"}"})", 400, kRefused},
  };
  for (const auto& c : cases) {
    auto seen = testing::send(app, "ollama_request", c.json)->wait_for(120s);
    ASSERT_TRUE(seen.has_value()) << c.json;
    EXPECT_EQ(seen->status, c.status) << c.json;
    EXPECT_EQ(seen->body, c.body) << c.json;
  }
  // Four calls but two requests: "c" and "d" were refused without reaching the server.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(OllamaCommands, CancelAnswersNullAndEndsTheRunningRequest) {
  FakeServer server([](platform::TcpStream& s, const std::atomic<bool>& stopping) { FakeServer::hold(s, stopping); });
  testing::FakeApp app(kRuntime, state_for(server.port()));
  auto unknown = testing::send(app, "ollama_cancel", R"({"id":"nobody"})")->wait_for(120s);
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->status, 200);
  EXPECT_EQ(unknown->body, "null");

  auto running = testing::send(app, "ollama_request", R"({"id":"slow","path":"/api/version"})");
  // The cancel must find the request under way. Sent too early, it could match no job and answer
  // null just as for "nobody", leaving the request held.
  server.wait_for_requests(1);
  auto cancelled = testing::send(app, "ollama_cancel", R"({"id":"slow"})")->wait_for(120s);
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_EQ(cancelled->body, "null");
  // The cancelled request still answers on its own responder, with the same text as any other
  // refusal here.
  auto answer = running->wait_for(120s);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 400);
  EXPECT_EQ(answer->body, kRefused);
}

}  // namespace
}  // namespace calverond::lib
