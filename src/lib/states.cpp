#include "lib/states.h"

#include "ocr_command/ocr_state.h"
#include "ollama/ollama_state.h"

namespace calverond::lib {

void register_states(shell::Builder& builder, std::optional<std::uint16_t> ollama_port) {
  ollama::ExchangeSettings settings;
  if (ollama_port) settings.port = *ollama_port;
  builder.manage(std::make_shared<ollama::OllamaState>(settings));
  builder.manage(std::make_shared<ocr::OcrState>());
}

}  // namespace calverond::lib
