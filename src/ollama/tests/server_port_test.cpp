// End to end on the server's real address, 127.0.0.1:11434, with the
// production settings: a stand-in server takes the port for each test.
#include <gtest/gtest.h>

#include <string>

#include "ollama/ollama_request.h"
#include "ollama/tests/test_support.h"

namespace calverond::ollama {
namespace {

using namespace std::chrono_literals;
using testing::FakeServer;
using testing::http;
using testing::ReplyBox;
using testing::ThreadRunner;

constexpr std::uint16_t kServerPort = 11434;

// Holds Japanese text, so its length in bytes differs from its length in characters and a
// Content-Length counted in characters would be noticed.
const std::string kGenerate =
    R"({"model":"qwen3.5:4b","prompt":"この書類は何ですか","stream":false,"format":"json","options":{"temperature":0}})";

// One request with the production state and settings.
std::optional<Result<OllamaResponse>> request(std::string path, std::optional<std::string> body,
                                              std::shared_ptr<OllamaState> state = std::make_shared<OllamaState>()) {
  // The box is declared before the runner and so destroyed after it: the runner joins its threads
  // first, and a late reply still finds the box alive.
  ReplyBox box;
  ThreadRunner runner;
  // The id can be the same for each call because the default argument creates a new state every
  // time, in which nothing is running yet.
  ollama_request(std::move(state), "id-1", std::move(path), std::move(body), runner.runner(), box.reply());
  return box.wait();
}

TEST(ServerPort, SendsExactlyTheseBytes) {
  FakeServer server(FakeServer::answer(http("HTTP/1.0 200 OK", "", "{}")), kServerPort);
  ASSERT_TRUE(server.listening());
  // request waits for the reply before it returns, so the two requests reach the server one after
  // the other and their order in the list is fixed.
  ASSERT_TRUE(request("/api/version", std::nullopt)->ok());
  ASSERT_TRUE(request("/api/generate", kGenerate)->ok());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0],
            "GET /api/version HTTP/1.0\r\n"
            "Host: 127.0.0.1:11434\r\n"
            "Connection: close\r\n"
            "Content-Type: application/json\r\n"
            "Content-Length: 0\r\n"
            "\r\n");
  // The expected length comes from size(), which counts bytes, and the body must follow the blank
  // line unchanged.
  EXPECT_EQ(requests[1],
            "POST /api/generate HTTP/1.0\r\n"
            "Host: 127.0.0.1:11434\r\n"
            "Connection: close\r\n"
            "Content-Type: application/json\r\n"
            "Content-Length: " +
                std::to_string(kGenerate.size()) +
                "\r\n"
                "\r\n" +
                kGenerate);
}

// As in the parser's table, an empty status means failure, and the body is then not compared.
struct AnswerCase {
  const char* label;
  std::string answer;
  std::optional<std::uint16_t> status;  // nothing: the failure text
  std::string body;
};

TEST(ServerPort, AnswersTheServersStatusAndBodyOrTheFailureText) {
  // In the header case, 17 is the status line with its CR LF and 7 is "X-Pad: ", so 16,361 bytes
  // of padding make a block of 16,385, one over the limit. In the chunked case the pieces of 5 and
  // 2 bytes join to {"a":1}. The last body breaks off a three-byte character after two bytes, and
  // the quote that follows cannot complete it.
  const AnswerCase cases[] = {
      {"200", http("HTTP/1.1 200 OK", "Content-Type: application/json\r\n", R"({"response":"{\"kind\":\"資格証\"}"})"),
       200, R"({"response":"{\"kind\":\"資格証\"}"})"},
      {"299", http("HTTP/1.1 299 Odd", "", "odd"), 299, "odd"},
      {"404", http("HTTP/1.1 404 Not Found", "", R"({"error":"model \"qwen3.5:4b\" not found"})"), std::nullopt, ""},
      {"chunked with extension",
       http("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n", "5;ext=1\r\n{\"a\":\r\n2\r\n1}\r\n0\r\n\r\n"), 200,
       R"({"a":1})"},
      {"chunked header in other case",
       http("HTTP/1.1 200 OK", "transfer-ENCODING: CHUNKED\r\n", "2\r\n{}\r\n0\r\n\r\n"), 200, "{}"},
      {"header block of 16,385 bytes",
       http("HTTP/1.0 200 OK", "X-Pad: " + std::string(16'385 - 17 - 7, 'p') + "\r\n", "{}"), std::nullopt, ""},
      {"body of 1,000,001 bytes", http("HTTP/1.0 200 OK", "", std::string(1'000'001, 'b')), std::nullopt, ""},
      {"body not UTF-8", http("HTTP/1.0 200 OK", "", "{\"a\":\"\xE3\x81\"}"), std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // The server is created inside the loop so that it gives up the port before the next case
    // binds it again.
    FakeServer server(FakeServer::answer(c.answer), kServerPort);
    ASSERT_TRUE(server.listening());
    // The request is the same allowed one for every case, so only the server's answer decides the
    // result.
    auto answer = request("/api/show", std::string(R"({"model":"qwen3.5:4b"})"));
    ASSERT_TRUE(answer.has_value()) << c.label;
    if (!c.status) {
      ASSERT_FALSE(answer->ok()) << c.label;
      EXPECT_EQ(answer->error(), kUnavailableText) << c.label;
    } else {
      ASSERT_TRUE(answer->ok()) << c.label;
      EXPECT_EQ((*answer)->status, *c.status) << c.label;
      EXPECT_EQ((*answer)->body, c.body) << c.label;
    }
  }
}

TEST(ServerPort, NoServerGivesTheFailureText) {
  // Take the port for a moment so that nobody else listens, then let go.
  { FakeServer server(FakeServer::answer(""), kServerPort); }
  // With the port released, the connection attempt itself fails, and the caller gets the same text
  // as for a bad answer.
  auto answer = request("/api/version", std::nullopt);
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->ok());
  EXPECT_EQ(answer->error(), kUnavailableText);
}

TEST(ServerPort, AServerThatNeverAnswersFailsAfterTheReadPhase) {
  FakeServer server([](platform::TcpStream& s, const std::atomic<bool>& stopping) { FakeServer::hold(s, stopping); },
                    kServerPort);
  ExchangeSettings settings;  // port and other limits as in production
  // Only the limit for the whole read phase is shortened; the limit for a single read keeps its
  // default, so the phase limit has to hold on its own.
  settings.read_phase_limit = 300ms;
  auto answer = request("/api/version", std::nullopt, std::make_shared<OllamaState>(settings));
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->ok());
  EXPECT_EQ(answer->error(), kUnavailableText);
}

// A generation that trickles a well-formed answer out over several seconds.
// Cancelled midway, the request answers the failure text; without the
// cancel it would end with a success.
TEST(ServerPort, ACancelDuringASlowTrickleAnswersTheFailureText) {
  // The body alone is 615 bytes. At one byte every 20 ms the full answer takes more than 12
  // seconds, which leaves ample time to cancel in the middle.
  const std::string answer = http("HTTP/1.0 200 OK", "", "{\"response\":\"" + std::string(600, '.') + "\"}");
  // Written by the server's thread and read by the test's, hence atomic. Like the answer text it
  // is captured by reference, so both are declared before the server and outlive it.
  std::atomic<std::size_t> sent{0};
  FakeServer server(
      [&](platform::TcpStream& s, const std::atomic<bool>& stopping) {
        for (char c : answer) {
          // A failed write means that the client's end is gone, as after the cancel, and a
          // stopping server must not have to wait for the rest of the trickle.
          if (stopping || !s.write_all(std::string_view(&c, 1))) return;
          ++sent;
          std::this_thread::sleep_for(20ms);
        }
      },
      kServerPort);
  auto state = std::make_shared<OllamaState>();
  ReplyBox box;
  ThreadRunner runner;
  ollama_request(state, "slow", "/api/generate", kGenerate, runner.runner(), box.reply());
  while (sent < 30) std::this_thread::sleep_for(10ms);
  // At least 30 bytes are out by now, so the exchange is in the middle of the answer and must not
  // have replied with a part of it.
  EXPECT_FALSE(box.answered());
  ollama_cancel(*state, "slow");
  auto reply = box.wait();
  ASSERT_TRUE(reply.has_value());
  ASSERT_FALSE(reply->ok());
  EXPECT_EQ(reply->error(), kUnavailableText);
  // The server had not sent everything when the reply came, so the cancel ended the request and
  // not the end of the answer.
  EXPECT_LT(sent.load(), answer.size());
  // Read straight after the reply, so the id must be unregistered before the caller is answered.
  EXPECT_EQ(state->running(), 0u);
}

TEST(ServerPort, FourRunAtOnceAndAFifthOrARepeatedIdIsRefused) {
  FakeServer server([](platform::TcpStream& s, const std::atomic<bool>& stopping) { FakeServer::hold(s, stopping); },
                    kServerPort);
  auto state = std::make_shared<OllamaState>();
  // Declared before the runner for the same reason as in request: its threads are joined while the
  // boxes still exist.
  ReplyBox running[4], fifth, repeated, empty_id_later;
  ThreadRunner runner;
  const std::string ids[] = {"", "b", "c", "d"};  // the empty id is a valid id
  for (int i = 0; i < 4; ++i) {
    ollama_request(state, ids[i], "/api/generate", kGenerate, runner.runner(), running[i].reply());
  }
  // Waits until all four have reached the server, so that the count of 4 checked further down
  // shows that the two refused requests never connected.
  server.wait_for_requests(4);
  ollama_request(state, "e", "/api/generate", kGenerate, runner.runner(), fifth.reply());
  ollama_request(state, "c", "/api/generate", kGenerate, runner.runner(), repeated.reply());
  for (ReplyBox* box : {&fifth, &repeated}) {
    auto reply = box->wait();
    ASSERT_TRUE(reply.has_value());
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error(), kUnavailableText);
  }
  EXPECT_EQ(server.requests().size(), 4u);
  // The server holds its connections without answering, so these cancels are what lets the four
  // requests finish. The list includes the empty id, which must be cancelled like any other.
  for (const auto& id : ids) ollama_cancel(*state, id);
  for (auto& box : running) {
    auto reply = box.wait();
    ASSERT_TRUE(reply.has_value());
    EXPECT_FALSE(reply->ok());
  }
  EXPECT_EQ(state->running(), 0u);
}

}  // namespace
}  // namespace calverond::ollama
