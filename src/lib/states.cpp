#include "lib/states.h"

#include <mutex>

#include "ocr_command/ocr_state.h"
#include "ollama/ollama_state.h"

namespace calverond::lib {

void register_states(shell::Builder& builder, std::optional<std::uint16_t> ollama_port) {
  ollama::ExchangeSettings settings;
  if (ollama_port) settings.port = *ollama_port;
  auto ollama_state = std::make_shared<ollama::OllamaState>(settings);
  auto ocr_state = std::make_shared<ocr::OcrState>();
  builder.manage(ollama_state);
  builder.manage(ocr_state);
  // When the application ends, running exchanges and recognitions stop at
  // their next check instead of being waited for to the end.
  builder.on_exit([ollama_state, ocr_state](shell::AppHandle&) {
    ollama_state->cancel_all();
    std::lock_guard lock(ocr_state->mu);
    for (auto& [id, job] : ocr_state->jobs) ocr::cancel_ocr_job(*job);
  });
}

}  // namespace calverond::lib
