// The request command's own rules: the id, the registry of at most four
// running exchanges, the answer when the blocking work never runs.
#include "ollama/ollama_request.h"

#include <gtest/gtest.h>

#include <string>

#include "ollama/tests/test_support.h"

namespace calverond::ollama {
namespace {

using namespace std::chrono_literals;
using testing::FakeServer;
using testing::http;
using testing::ReplyBox;
using testing::ThreadRunner;

std::shared_ptr<OllamaState> state_on_port(std::uint16_t port) {
  ExchangeSettings settings;
  settings.port = port;
  return std::make_shared<OllamaState>(settings);
}

void expect_unavailable(const std::optional<Result<OllamaResponse>>& answer) {
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->ok());
  EXPECT_EQ(answer->error(), kUnavailableText);
}

const std::string kShow = R"({"model":"qwen3.5:9b"})";

TEST(OllamaRequest, IdsOfUpToEightyBytesAreAccepted) {
  FakeServer server(FakeServer::answer(http("HTTP/1.0 200 OK", "", "{}")));
  auto state = state_on_port(server.port());
  std::string japanese;
  for (int i = 0; i < 26; ++i) japanese += "あ";  // 78 bytes
  struct Case {
    std::string id;
    bool accepted;
  };
  const Case cases[] = {{"", true}, {japanese + "ab", true}, {japanese + "abc", false}, {std::string(81, 'i'), false}};
  for (const auto& c : cases) {
    ReplyBox box;
    ThreadRunner runner;
    ollama_request(state, c.id, "/api/version", std::nullopt, runner.runner(), box.reply());
    auto answer = box.wait();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ok(), c.accepted) << c.id.size() << " bytes";
  }
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(state->running(), 0u);
}

TEST(OllamaRequest, ARequestOutsideTheAllowListIsRefusedWithoutConnecting) {
  FakeServer server(FakeServer::answer(http("HTTP/1.0 200 OK", "", "{}")));
  auto state = state_on_port(server.port());
  ReplyBox box;
  ThreadRunner runner;
  ollama_request(state, "a", "/api/pull", std::string(kShow), runner.runner(), box.reply());
  expect_unavailable(box.wait());
  EXPECT_EQ(state->running(), 0u);
  EXPECT_TRUE(server.requests().empty());
}

TEST(OllamaRequest, AFifthRequestAndARunningIdAreRefusedWhileFourRun) {
  FakeServer server([](platform::TcpStream& s, const std::atomic<bool>& stopping) { FakeServer::hold(s, stopping); });
  auto state = state_on_port(server.port());
  // Declared before the runner, which joins its threads first.
  ReplyBox running[4], fifth, duplicate, again;
  ThreadRunner runner;
  for (int i = 0; i < 4; ++i) {
    ollama_request(state, "job" + std::to_string(i), "/api/show", kShow, runner.runner(), running[i].reply());
  }
  EXPECT_EQ(state->running(), 4u);

  ollama_request(state, "job4", "/api/show", kShow, runner.runner(), fifth.reply());
  expect_unavailable(fifth.wait());
  ollama_request(state, "job2", "/api/show", kShow, runner.runner(), duplicate.reply());
  expect_unavailable(duplicate.wait());
  EXPECT_EQ(state->running(), 4u);
  server.wait_for_requests(4);
  EXPECT_EQ(server.requests().size(), 4u);

  // Cancelling one makes room again; the others keep running.
  ollama_cancel(*state, "job2");
  expect_unavailable(running[2].wait());
  EXPECT_EQ(state->running(), 3u);
  ollama_request(state, "job2", "/api/show", kShow, runner.runner(), again.reply());
  EXPECT_EQ(state->running(), 4u);

  for (const char* id : {"job0", "job1", "job2", "job3"}) ollama_cancel(*state, id);
  for (int i : {0, 1, 3}) expect_unavailable(running[i].wait());
  expect_unavailable(again.wait());
  EXPECT_EQ(state->running(), 0u);
}

// The cancel shuts the connection down from the cancelling thread. The read
// time limit here is an hour, so only that shutdown can end the blocked read.
TEST(OllamaRequest, ACancelEndsABlockedReadAndNeverAnswersTheCutOffBytes) {
  ReplyBox box;
  ThreadRunner runner;
  // What the server sends before it stalls is a well-formed answer on its
  // own; cut off by the cancel it must still not be taken for one.
  FakeServer server(FakeServer::answer_and_hold("HTTP/1.0 200 OK\r\n\r\n{\"partial\":"));
  ExchangeSettings settings;
  settings.port = server.port();
  settings.read_timeout = std::chrono::hours(1);
  settings.read_phase_limit = std::chrono::hours(1);
  auto state = std::make_shared<OllamaState>(settings);
  ollama_request(state, "long", "/api/version", std::nullopt, runner.runner(), box.reply());
  server.wait_for_requests(1);
  std::this_thread::sleep_for(50ms);  // let the client take in the partial answer
  ollama_cancel(*state, "long");
  auto answer = box.wait();
  if (!answer) server.stop();  // a read the cancel did not end: free it, then fail
  expect_unavailable(answer);
  EXPECT_EQ(state->running(), 0u);
}

TEST(OllamaRequest, CancellingAnIdThatDoesNotRunChangesNothing) {
  FakeServer server(FakeServer::answer_and_hold(""));
  auto state = state_on_port(server.port());
  ReplyBox box;
  ThreadRunner runner;
  ollama_request(state, "kept", "/api/version", std::nullopt, runner.runner(), box.reply());
  server.wait_for_requests(1);
  ollama_cancel(*state, "other");
  ollama_cancel(*state, "");
  EXPECT_EQ(state->running(), 1u);
  EXPECT_FALSE(box.answered());
  ollama_cancel(*state, "kept");
  expect_unavailable(box.wait());
}

// The blocking pool may drop work (shutting down) or refuse it outright;
// either way the caller is answered once and the id is free again.
TEST(OllamaRequest, WorkThatNeverRunsStillAnswersAndUnregisters) {
  auto state = std::make_shared<OllamaState>();
  const RunBlocking dropping = [](std::function<void()>) {};
  const RunBlocking throwing = [](std::function<void()>) { throw std::runtime_error("pool closed"); };
  for (const RunBlocking* run : {&dropping, &throwing}) {
    ReplyBox box;
    ollama_request(state, "x", "/api/version", std::nullopt, *run, box.reply());
    expect_unavailable(box.wait());
    EXPECT_EQ(box.count(), 1);
    EXPECT_EQ(state->running(), 0u);
  }
}

TEST(OllamaRequest, WorkThatRunsLaterAnswersOnlyOnce) {
  FakeServer server(FakeServer::answer(http("HTTP/1.0 200 OK", "", "{}")));
  auto state = state_on_port(server.port());
  std::function<void()> kept;
  ReplyBox box;
  ollama_request(
      state, "later", "/api/version", std::nullopt, [&](std::function<void()> w) { kept = w; }, box.reply());
  EXPECT_FALSE(box.answered());
  EXPECT_EQ(state->running(), 1u);
  kept();
  kept = nullptr;
  auto answer = box.wait();
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->ok());
  EXPECT_EQ(box.count(), 1);
  EXPECT_EQ(state->running(), 0u);
}

}  // namespace
}  // namespace calverond::ollama
