// A stand-in for the language-model server on 127.0.0.1 and small helpers
// for driving the asynchronous request from a test.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"
#include "ollama/ollama_request.h"
#include "platform/socket.h"

namespace calverond::ollama::testing {

using namespace std::chrono_literals;

// Answers each connection with a script. The request bytes (header and
// Content-Length body) are read and recorded before the script runs; the
// connection is closed when the script returns.
class FakeServer {
 public:
  // Gets the script's connection and a flag that turns true when the
  // server is being stopped (scripts that wait must watch it).
  using Script = std::function<void(platform::TcpStream&, const std::atomic<bool>& stopping)>;

  // Port 0 picks a free port. A fixed port that another process holds is
  // waited for, so concurrent test runs take turns.
  explicit FakeServer(Script script, std::uint16_t port = 0) : script_(std::move(script)) {
    for (int attempt = 0; attempt < 600; ++attempt) {
      auto bound = platform::TcpListener::bind_loopback(port);
      if (bound) {
        listener_ = std::move(*bound);
        break;
      }
      std::this_thread::sleep_for(100ms);
    }
    thread_ = std::thread([this] { serve(); });
  }

  ~FakeServer() { stop(); }

  // Ends every script that waits and closes the connections.
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& t : connections_) {
      if (t.joinable()) t.join();
    }
  }

  bool listening() const { return listener_.port() != 0; }
  std::uint16_t port() const { return listener_.port(); }

  std::vector<std::string> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

  // Waits until `count` requests have arrived (or the server stops).
  void wait_for_requests(std::size_t count) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, 120s, [&] { return requests_.size() >= count; });
  }

  // Sends `bytes` and closes.
  static Script answer(std::string bytes) {
    return [bytes = std::move(bytes)](platform::TcpStream& s, const std::atomic<bool>&) { (void)s.write_all(bytes); };
  }

  // Sends `bytes`, then keeps the connection open until the client closes
  // it or the server stops.
  static Script answer_and_hold(std::string bytes) {
    return [bytes = std::move(bytes)](platform::TcpStream& s, const std::atomic<bool>& stopping) {
      (void)s.write_all(bytes);
      hold(s, stopping);
    };
  }

  // Blocks until the client closes or the server stops.
  static void hold(platform::TcpStream& s, const std::atomic<bool>& stopping) {
    (void)s.set_read_timeout(20ms);
    char buffer[512];
    while (!stopping) {
      auto outcome = s.read_some(buffer, sizeof buffer);
      if (outcome.status == platform::TcpStream::ReadStatus::closed ||
          outcome.status == platform::TcpStream::ReadStatus::failed) {
        return;
      }
    }
  }

 private:
  void serve() {
    while (!stopping_ && listening()) {
      auto accepted = listener_.accept(20ms);
      if (!accepted) continue;
      connections_.emplace_back([this, stream = std::make_shared<platform::TcpStream>(std::move(*accepted))] {
        std::optional<std::string> request = read_request(*stream);
        if (!request) return;
        {
          std::lock_guard lock(mu_);
          requests_.push_back(*request);
        }
        cv_.notify_all();
        script_(*stream, stopping_);
      });
    }
  }

  std::optional<std::string> read_request(platform::TcpStream& s) {
    (void)s.set_read_timeout(20ms);
    std::string bytes;
    char buffer[65536];
    std::optional<std::size_t> total;
    while (!stopping_ && (!total || bytes.size() < *total)) {
      auto outcome = s.read_some(buffer, sizeof buffer);
      if (outcome.status == platform::TcpStream::ReadStatus::timed_out) continue;
      if (outcome.status != platform::TcpStream::ReadStatus::data) break;
      bytes.append(buffer, outcome.size);
      const auto end = bytes.find("\r\n\r\n");
      if (!total && end != std::string::npos) {
        std::size_t length = 0;
        const auto at = bytes.find("Content-Length: ");
        if (at != std::string::npos && at < end) length = std::stoul(bytes.substr(at + 16));
        total = end + 4 + length;
      }
    }
    if (!total || bytes.size() < *total) return std::nullopt;
    return bytes;
  }

  Script script_;
  platform::TcpListener listener_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<std::thread> connections_;  // touched by the serving thread only, then by the destructor
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> requests_;
};

// Runs blocking work on threads that are joined when the runner goes.
class ThreadRunner {
 public:
  ~ThreadRunner() {
    std::lock_guard lock(mu_);
    for (auto& t : threads_) t.join();
  }
  RunBlocking runner() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mu_);
      threads_.emplace_back(std::move(work));
    };
  }

 private:
  std::mutex mu_;
  std::vector<std::thread> threads_;
};

// Catches the one answer of a request.
class ReplyBox {
 public:
  OllamaReply reply() {
    return [this](Result<OllamaResponse> result) {
      std::lock_guard lock(mu_);
      ++count_;
      result_.emplace(std::move(result));
      cv_.notify_all();
    };
  }
  // The answer; nothing if none came within a bound far beyond any real
  // run (a guard against hanging, not a measurement).
  std::optional<Result<OllamaResponse>> wait() {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, 120s, [&] { return result_.has_value(); });
    return result_;
  }
  bool answered() const {
    std::lock_guard lock(mu_);
    return result_.has_value();
  }
  int count() const {
    std::lock_guard lock(mu_);
    return count_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::optional<Result<OllamaResponse>> result_;
  int count_ = 0;
};

inline std::string http(std::string_view status_line, std::string_view headers, std::string_view body) {
  std::string out(status_line);
  out += "\r\n";
  out += headers;
  out += "\r\n";
  out += body;
  return out;
}

}  // namespace calverond::ollama::testing
