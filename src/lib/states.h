#pragma once

#include "shell/application.h"

namespace calverond::lib {

// The job registries of the two asynchronous commands, registered empty:
// OllamaState first, then OcrState.
void register_states(shell::Builder& builder);

}  // namespace calverond::lib
