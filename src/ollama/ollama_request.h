// The two commands of the language-model bridge, free of any shell: the
// caller supplies a way to run blocking work and receives the answer
// through a callback.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "ollama/ollama_state.h"

namespace calverond::ollama {

// Runs `work` on a thread that may block for a long time.
using RunBlocking = std::function<void(std::function<void()> work)>;
using OllamaReply = std::function<void(Result<OllamaResponse>)>;

// Checks the id and the allow-list, registers the job, runs the exchange
// through `run_blocking` and removes the job again. `reply` is called
// exactly once: at once for a refusal, otherwise from the blocking thread
// (also with the failure text when the work ends abnormally or is dropped
// without running).
void ollama_request(std::shared_ptr<OllamaState> state, std::string id, std::string path,
                    std::optional<std::string> body, const RunBlocking& run_blocking, OllamaReply reply);

// Stops the exchange running under `id`, if any. Never fails.
void ollama_cancel(OllamaState& state, const std::string& id) noexcept;

}  // namespace calverond::ollama
