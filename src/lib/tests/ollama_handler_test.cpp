// The two language-model commands through the dispatcher: argument names,
// the answer's JSON shape and the rejection text.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "lib/command.h"
#include "ollama/ollama_state.h"
#include "ollama/tests/test_support.h"
#include "shell/app.h"
#include "shell/dialogs_queue.h"

namespace calverond::lib {
namespace {

using ollama::testing::FakeServer;
using ollama::testing::http;
using namespace std::chrono_literals;

// An application whose language-model state points at a stand-in server.
class ServerApp final : public shell::AppHandle {
 public:
  explicit ServerApp(std::uint16_t port) {
    ollama::ExchangeSettings settings;
    settings.port = port;
    states_.manage(std::make_shared<ollama::OllamaState>(settings));
  }
  shell::StateRegistry& states() override { return states_; }
  shell::Runtime& runtime() override { return runtime_; }
  const shell::ApplicationContext& context() const override { std::abort(); }
  platform::Launcher& launcher() override { return platform::system_launcher(); }
  shell::DialogProvider& dialogs() override { return dialogs_; }
  shell::RuntimeScope& fs_scope() override { return scope_; }
  Result<std::filesystem::path> app_data_dir() const override { return fail("no folder in tests"); }
  shell::Window* window(std::string_view) override { return nullptr; }
  void exit(int) override {}
  void run_on_main(std::function<void()> fn) override { fn(); }

 private:
  shell::StateRegistry states_;
  shell::Runtime runtime_{2, 8};
  shell::QueuedDialogs dialogs_;
  shell::RuntimeScope scope_;
};

class Capture final : public shell::Responder {
 public:
  struct Seen {
    int status;
    std::string body;
  };
  std::optional<Seen> wait() {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, 120s, [&] { return seen_.has_value(); });
    return seen_;
  }

 protected:
  void answer(int status, const char*, std::vector<std::uint8_t> body) override {
    std::lock_guard lock(mu_);
    if (!seen_) seen_ = Seen{status, std::string(body.begin(), body.end())};
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<Seen> seen_;
};

std::shared_ptr<Capture> call(shell::AppHandle& app, const std::string& command, const std::string& json) {
  auto capture = std::make_shared<Capture>();
  shell::IpcCall c;
  c.command = command;
  c.payload.json = json;
  c.responder = capture;
  EXPECT_TRUE(dispatch_command(c, app));
  return capture;
}

const std::string kRefused = "\"このPCのOllamaを使用できません\"";

TEST(OllamaCommands, AnswerStatusThenBodyOrTheOneFailureText) {
  FakeServer server(FakeServer::answer(http("HTTP/1.0 200 OK", "", R"({"version":"0.9.0"})")));
  ServerApp app(server.port());
  struct Case {
    std::string json;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {R"({"id":"a","path":"/api/version"})", 200, R"({"status":200,"body":"{\"version\":\"0.9.0\"}"})"},
      {R"({"id":"b","path":"/api/version","body":null})", 200, R"({"status":200,"body":"{\"version\":\"0.9.0\"}"})"},
      {R"({"id":"c","path":"/api/version","body":""})", 400, kRefused},
      {R"({"id":"d","path":"/api/show","body":"{\"model\":\"other\"}"})", 400, kRefused},
  };
  for (const auto& c : cases) {
    auto seen = call(app, "ollama_request", c.json)->wait();
    ASSERT_TRUE(seen.has_value()) << c.json;
    EXPECT_EQ(seen->status, c.status) << c.json;
    EXPECT_EQ(seen->body, c.body) << c.json;
  }
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(OllamaCommands, CancelAnswersNullAndEndsTheRunningRequest) {
  FakeServer server([](platform::TcpStream& s, const std::atomic<bool>& stopping) { FakeServer::hold(s, stopping); });
  ServerApp app(server.port());
  auto unknown = call(app, "ollama_cancel", R"({"id":"nobody"})")->wait();
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->status, 200);
  EXPECT_EQ(unknown->body, "null");

  auto running = call(app, "ollama_request", R"({"id":"slow","path":"/api/version"})");
  server.wait_for_requests(1);
  auto cancelled = call(app, "ollama_cancel", R"({"id":"slow"})")->wait();
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_EQ(cancelled->body, "null");
  auto answer = running->wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 400);
  EXPECT_EQ(answer->body, kRefused);
}

}  // namespace
}  // namespace calverond::lib
