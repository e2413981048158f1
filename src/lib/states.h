#pragma once

#include <cstdint>
#include <optional>

#include "shell/application.h"

namespace calverond::lib {

// The job registries of the two asynchronous commands, registered empty:
// OllamaState first, then OcrState; the application's end cancels the jobs
// still in them. `ollama_port` replaces the server's
// port for the test host; the application always uses the default.
void register_states(shell::Builder& builder, std::optional<std::uint16_t> ollama_port = std::nullopt);

}  // namespace calverond::lib
