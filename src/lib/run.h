#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "shell/application.h"

namespace calverond::lib {

struct RunOptions {
  // The window (GTK) or the loopback test host.
  std::function<std::unique_ptr<shell::Backend>()> make_backend;
  // Replaced only by the start-failure test.
  std::function<shell::ApplicationContext(shell::EmbeddedAssets)> build_context;
  // The test host only: the port of a stand-in language-model server, so
  // that tests never depend on what listens on the real one.
  std::optional<std::uint16_t> ollama_port;
};

// Assembles and runs the application; answers the process exit code (0 after
// a normal end). Start failures are written to standard error and answer 101.
int run_with(RunOptions options);

// The application window's entry point.
void run();

}  // namespace calverond::lib
