// The registry of running language-model exchanges and the values they
// share. One failure text covers every refusal and failure: the caller
// never learns more than "the local server cannot be used".
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/socket.h"

namespace calverond::ollama {

inline constexpr std::string_view kUnavailableText = "このPCのOllamaを使用できません";

inline constexpr std::size_t kMaxIdBytes = 80;
inline constexpr std::size_t kMaxRunningJobs = 4;

// What the server answered: a status from 200 to 299 and the decoded body.
struct OllamaResponse {
  std::uint16_t status = 0;
  std::string body;
};

// Where the server is and how long each phase of an exchange may take.
// The defaults are the production values; tests shorten them.
struct ExchangeSettings {
  std::uint16_t port = 11434;
  std::chrono::milliseconds connect_timeout{2000};
  std::chrono::milliseconds write_timeout{2000};
  // One read; a read that times out is simply repeated.
  std::chrono::milliseconds read_timeout{500};
  // The whole read phase, counted from the moment the request was written.
  std::chrono::milliseconds read_phase_limit{60000};
};

// One running exchange. `socket` holds a second handle of the exchange's
// connection once it exists, so that a cancel from another thread can shut
// the connection down while the exchange is blocked reading it.
struct OllamaJob {
  std::mutex socket_mutex;
  std::optional<platform::TcpStream> socket;
  std::atomic<bool> cancelled{false};
};

// Request id → running job, at most kMaxRunningJobs entries, one mutex.
// Lock order: the registry's mutex, then a job's socket mutex; an exchange
// takes only its job's socket mutex.
class OllamaState {
 public:
  OllamaState() = default;
  explicit OllamaState(ExchangeSettings settings) : settings_(settings) {}

  const ExchangeSettings& settings() const { return settings_; }

  // Registers `job` under `id`. Refused when the registry is full or the id
  // is already running.
  bool try_register(const std::string& id, std::shared_ptr<OllamaJob> job);
  void remove(const std::string& id);
  // Sets the job's cancel flag and shuts its connection down. An id that is
  // not registered changes nothing.
  void cancel(const std::string& id) noexcept;
  // Cancels every running exchange, as cancel does each.
  void cancel_all() noexcept;
  std::size_t running() const;

 private:
  const ExchangeSettings settings_{};
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<OllamaJob>, std::less<>> jobs_;
};

}  // namespace calverond::ollama
