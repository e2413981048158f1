#include "ollama/ollama_request.h"

#include <atomic>

#include "ollama/allow_list.h"
#include "ollama/exchange.h"

namespace calverond::ollama {
namespace {

Error unavailable() { return fail(std::string(kUnavailableText)); }

// A registered request that still owes its caller an answer. Whoever
// finishes first answers; when the blocking work is dropped without ever
// running, the destructor answers the failure text and unregisters the id.
class PendingRequest {
 public:
  PendingRequest(std::shared_ptr<OllamaState> state, std::string id, std::shared_ptr<OllamaJob> job,
                 OllamaReply reply)
      : state_(std::move(state)), id_(std::move(id)), job_(std::move(job)), reply_(std::move(reply)) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  ~PendingRequest() {
    try {
      finish(unavailable());
    } catch (...) {
    }
  }

  OllamaJob& job() { return *job_; }
  const ExchangeSettings& settings() const { return state_->settings(); }

  void finish(Result<OllamaResponse> result) {
    if (answered_.exchange(true)) return;
    try {
      state_->remove(id_);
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
  std::atomic<bool> answered_{false};
};

}  // namespace

void ollama_request(std::shared_ptr<OllamaState> state, std::string id, std::string path,
                    std::optional<std::string> body, const RunBlocking& run_blocking, OllamaReply reply) {
  if (id.size() > kMaxIdBytes || !is_allowed_ollama_request(path, body)) {
    reply(unavailable());
    return;
  }
  auto job = std::make_shared<OllamaJob>();
  bool registered = false;
  try {
    registered = state->try_register(id, job);
  } catch (...) {
  }
  if (!registered) {
    reply(unavailable());
    return;
  }

  auto pending = std::make_shared<PendingRequest>(std::move(state), std::move(id), std::move(job), std::move(reply));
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
    // The work was never queued: its copies are gone or go with `pending`.
  }
  pending.reset();
}

void ollama_cancel(OllamaState& state, const std::string& id) noexcept { state.cancel(id); }

}  // namespace calverond::ollama
