// A build of the window whose context builder fails, for the start-failure
// test: it must end with exit code 101 and never show a window.
#include <stdexcept>

#include "lib/run.h"
#include "shell/gtk/gtk_backend.h"

int main() {
  calverond::lib::RunOptions options;
  options.make_backend = [] { return std::make_unique<calverond::shell::GtkBackend>(); };
  options.build_context = [](calverond::shell::EmbeddedAssets) -> calverond::shell::ApplicationContext {
    throw std::runtime_error("context builder failed on purpose");
  };
  return calverond::lib::run_with(std::move(options));
}
