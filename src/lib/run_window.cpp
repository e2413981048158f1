/*
 * Runs the application in a GTK window; a zero code returns to the caller, others exit.
 */
#include <cstdlib>

#include "lib/run.h"
#include "shell/gtk/gtk_backend.h"

namespace calverond::lib {

void run() {
  RunOptions options;
  options.make_backend = [] { return std::make_unique<shell::GtkBackend>(); };
  int code = run_with(std::move(options));
  if (code != 0) std::exit(code);
}

}  // namespace calverond::lib
