#include "lib/states.h"

#include "ocr_command/ocr_state.h"
#include "ollama/ollama_state.h"

namespace calverond::lib {

void register_states(shell::Builder& builder) {
  builder.manage(std::make_shared<ollama::OllamaState>());
  builder.manage(std::make_shared<ocr::OcrState>());
}

}  // namespace calverond::lib
