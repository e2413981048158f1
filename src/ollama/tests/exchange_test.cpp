// The exchange against a stand-in server on a free port, with the time
// limits shortened where a test waits for one.
#include "ollama/exchange.h"

#include <gtest/gtest.h>

#include <thread>

#include <string>

#include "ollama/http_response.h"
#include "ollama/tests/test_support.h"

namespace calverond::ollama {
namespace {

using namespace std::chrono_literals;
using testing::FakeServer;
using testing::http;

// Changes the port and leaves the other settings at their defaults. A test that has to wait for a
// time limit shortens it on the returned copy.
ExchangeSettings on_port(std::uint16_t port) {
  ExchangeSettings settings;
  settings.port = port;
  return settings;
}

// The ASSERT leaves only this helper, not the calling test, but it keeps error() from being read
// on a success.
void expect_unavailable(const Result<OllamaResponse>& result) {
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), kUnavailableText);
}

TEST(BuildRequest, GetWithoutBodyAndPostWithOne) {
  // A missing body selects GET, still with a Content-Length of 0.
  EXPECT_EQ(build_http_request("/api/version", std::nullopt, 11434),
            "GET /api/version HTTP/1.0\r\n"
            "Host: 127.0.0.1:11434\r\n"
            "Connection: close\r\n"
            "Content-Type: application/json\r\n"
            "Content-Length: 0\r\n"
            "\r\n");
  // Content-Length counts bytes, not characters: the body has 30 characters, but 書 takes three
  // bytes in UTF-8, which gives 32.
  EXPECT_EQ(build_http_request("/api/show", std::string(R"({"model":"qwen3.5:4b","x":"書"})"), 11434),
            "POST /api/show HTTP/1.0\r\n"
            "Host: 127.0.0.1:11434\r\n"
            "Connection: close\r\n"
            "Content-Type: application/json\r\n"
            "Content-Length: 32\r\n"
            "\r\n"
            R"({"model":"qwen3.5:4b","x":"書"})");
}

TEST(Exchange, AnswersTheServersStatusAndBody) {
  FakeServer server(
      FakeServer::answer(http("HTTP/1.1 200 OK", "Content-Type: application/json\r\n", R"({"version":"0.9.0"})")));
  OllamaJob job;
  auto result = ollama_exchange("/api/version", std::nullopt, job, on_port(server.port()));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, R"({"version":"0.9.0"})");
  // The job keeps the second handle of the connection for a cancel.
  std::lock_guard lock(job.socket_mutex);
  // The handle is still there after the exchange has finished, and it is read under the same mutex
  // that guards it during a run.
  EXPECT_TRUE(job.socket.has_value());
}

TEST(Exchange, ReadsAnAnswerThatArrivesInManySmallPieces) {
  // The body alone needs 29 pieces of 700 bytes, so the client must go on reading and joining
  // until the server closes the connection.
  const std::string answer = http("HTTP/1.0 200 OK", "", std::string(20'000, 'y'));
  FakeServer server([&](platform::TcpStream& s, const std::atomic<bool>&) {
    for (std::size_t at = 0; at < answer.size(); at += 700) {
      if (!s.write_all(std::string_view(answer).substr(at, 700))) return;
      // The pause makes it likely that the pieces reach the client separately instead of merging
      // into one read.
      std::this_thread::sleep_for(1ms);
    }
  });
  OllamaJob job;
  auto result = ollama_exchange("/api/version", std::nullopt, job, on_port(server.port()));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->body, std::string(20'000, 'y'));
}

TEST(Exchange, FailsWhenNothingListens) {
  std::uint16_t port = 0;
  {
    // Port 0 lets the system choose a free port. The listener lives only inside this block, so by
    // the time of the exchange the number belongs to a port that nobody is expected to listen on.
    auto listener = platform::TcpListener::bind_loopback(0);
    ASSERT_TRUE(listener.ok());
    port = listener->port();
  }
  OllamaJob job;
  expect_unavailable(ollama_exchange("/api/version", std::nullopt, job, on_port(port)));
}

TEST(Exchange, ACancelledJobNeverConnects) {
  FakeServer server(FakeServer::answer(http("HTTP/1.0 200 OK", "", "{}")));
  OllamaJob job;
  // The flag is set before the exchange starts, so a cancel that comes before the connection
  // exists must be noticed too. The server would have answered with a success, and its empty
  // request list shows that nothing was sent.
  job.cancelled = true;
  expect_unavailable(ollama_exchange("/api/version", std::nullopt, job, on_port(server.port())));
  EXPECT_TRUE(server.requests().empty());
}

TEST(Exchange, FailsWhenTheServerSendsNothingWithinTheReadPhase) {
  FakeServer server([](platform::TcpStream& s, const std::atomic<bool>& stopping) { FakeServer::hold(s, stopping); });
  ExchangeSettings settings = on_port(server.port());
  // Both limits are shortened so that the test ends quickly; the 20 ms for read_timeout fit ten
  // times into the 200 ms of the whole read phase.
  settings.read_timeout = 20ms;
  settings.read_phase_limit = 200ms;
  OllamaJob job;
  expect_unavailable(ollama_exchange("/api/version", std::nullopt, job, settings));
  // The server records the request on its own thread, which on a slow
  // machine may come after the client has given up.
  for (int i = 0; i < 3000 && server.requests().empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(Exchange, FailsWhenTheWholeAnswerExceedsItsLimit) {
  // Header of 16,384 bytes and a body of 1,000,000: each within its own
  // limit, together with the blank line over the limit of the whole answer.
  const std::string status = "HTTP/1.0 200 OK\r\nX-Pad: ";
  // The status text is 24 bytes, so 16,360 bytes of padding fill the header block. With the four
  // bytes of the blank line and the body the answer comes to 1,016,388 bytes.
  const std::string header = status + std::string(16'384 - status.size(), 'p');
  const std::string body(1'000'000, 'b');
  // The parser accepts these bytes, so the failure below comes from the exchange's own limit on
  // the total.
  ASSERT_TRUE(parse_http_response(header + "\r\n\r\n" + body).ok());
  FakeServer server(FakeServer::answer(header + "\r\n\r\n" + body));
  OllamaJob job;
  expect_unavailable(ollama_exchange("/api/version", std::nullopt, job, on_port(server.port())));
}

TEST(Exchange, FailsOnMalformedOrRefusingAnswers) {
  // In turn: an error status with a readable body, a body that is not UTF-8, a header block that
  // never reaches its blank line, and no bytes at all. The caller sees the same text for each.
  const std::string answers[] = {
      http("HTTP/1.0 404 Not Found", "", R"({"error":"model 'qwen3.5:4b' not found"})"),
      http("HTTP/1.0 200 OK", "", "\xFF"),
      "HTTP/1.0 200 OK\r\n",
      "",
  };
  for (const auto& answer : answers) {
    // Each answer gets its own server and job, because a job keeps its connection handle and must
    // not carry it into the next exchange.
    FakeServer server(FakeServer::answer(answer));
    OllamaJob job;
    expect_unavailable(ollama_exchange("/api/version", std::nullopt, job, on_port(server.port())));
  }
}

}  // namespace
}  // namespace calverond::ollama
