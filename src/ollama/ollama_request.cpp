#include "ollama/ollama_request.h"

#include <atomic>

#include "ollama/allow_list.h"
#include "ollama/exchange.h"

namespace calverond::ollama {
namespace {

Error unavailable() { return fail(std::string(kUnavailableText)); }

// A request that still owes its caller an answer. Whoever finishes first
// answers; when the blocking work is dropped without ever running, the
// destructor answers the failure text. The id is unregistered only by the
// request that registered it, so a refused duplicate never removes the
// running request it collided with.
class PendingRequest {
 public:
  PendingRequest(std::shared_ptr<OllamaState> state, std::string id, OllamaReply reply)
      : state_(std::move(state)), id_(std::move(id)), job_(std::make_shared<OllamaJob>()), reply_(std::move(reply)) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  ~PendingRequest() { finish(unavailable()); }

  // False when the registry is full, the id is running, or the lock fails.
  bool register_job() {
    try {
      registered_ = state_->try_register(id_, job_);
    } catch (...) {
      registered_ = false;
    }
    return registered_;
  }

  OllamaJob& job() { return *job_; }
  const ExchangeSettings& settings() const { return state_->settings(); }

  void finish(Result<OllamaResponse> result) noexcept {
    if (answered_.exchange(true)) return;
    try {
      if (registered_) state_->remove(id_);
    } catch (...) {
    }
    job_.reset();  // the job's second handle closes with it
    try {
      reply_(std::move(result));
    } catch (...) {
      // Nobody is left to tell.
    }
  }

 private:
  std::shared_ptr<OllamaState> state_;
  std::string id_;
  std::shared_ptr<OllamaJob> job_;
  OllamaReply reply_;
  bool registered_ = false;
  std::atomic<bool> answered_{false};
};

bool is_allowed(const std::string& id, const std::string& path, const std::optional<std::string>& body) {
  try {
    return id.size() <= kMaxIdBytes && is_allowed_ollama_request(path, body);
  } catch (...) {
    return false;
  }
}

}  // namespace

void ollama_request(std::shared_ptr<OllamaState> state, std::string id, std::string path,
                    std::optional<std::string> body, const RunBlocking& run_blocking, OllamaReply reply) {
  if (!is_allowed(id, path, body)) {
    reply(unavailable());
    return;
  }
  std::shared_ptr<PendingRequest> pending;
  try {
    pending = std::make_shared<PendingRequest>(std::move(state), std::move(id), reply);
  } catch (...) {
    reply(unavailable());
    return;
  }
  if (!pending->register_job()) return;  // `pending` answers as it goes

  auto work = [pending, path = std::move(path), body = std::move(body)]() mutable {
    Result<OllamaResponse> result = unavailable();
    try {
      result = ollama_exchange(path, body, pending->job(), pending->settings());
    } catch (...) {
      result = unavailable();
    }
    pending->finish(std::move(result));
  };
  try {
    run_blocking(std::move(work));
  } catch (...) {
    // Never queued: the last copy of the work goes with `pending` below,
    // which then answers.
  }
}

void ollama_cancel(OllamaState& state, const std::string& id) noexcept { state.cancel(id); }

}  // namespace calverond::ollama
