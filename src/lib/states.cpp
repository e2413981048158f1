#include "lib/states.h"

#include "ollama/ollama_state.h"

namespace calverond::lib {

void register_states(shell::Builder& builder) {
  builder.manage(std::make_shared<ollama::OllamaState>());
}

}  // namespace calverond::lib
