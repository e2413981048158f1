/*
 * Assembles the application and turns its outcome into an exit code. States, plugins, the command
 * dispatcher and the setup hook go onto the builder first; then the context is built, the backend
 * is made, and the builder runs with both.
 */
#include "lib/run.h"

#include <cstdio>
#include <optional>

#include "config/app_context.h"
#include "lib/command.h"
#include "lib/plugins.h"
#include "lib/setup_app.h"
#include "lib/states.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace calverond::lib {
namespace {

constexpr std::size_t kStartupStack = 8u * 1024 * 1024;

}  // namespace

int run_with(RunOptions options) {
  shell::Builder builder;
  register_states(builder, options.ollama_port);
  register_plugins(builder);
  builder.invoke_handler(&dispatch_command);
  builder.setup(&setup_app);

  // The context is built on a thread of its own with a large stack; the main
  // thread waits for it and nothing else runs meanwhile.
  auto build = options.build_context ? options.build_context : &config::build_app_context;
  std::optional<shell::ApplicationContext> context;
  // Two failures are kept apart: started is empty when no thread could be made, context is empty
  // when the build threw. The exception is caught inside the thread so that it need not cross into
  // this one.
  auto started = platform::run_on_thread(kStartupStack, "create-context", [&] {
    try {
      context.emplace(build(shell::EmbeddedAssets::builtin()));
    } catch (...) {
      context.reset();
    }
  });
  if (!started) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", started.error().c_str());
    return 101;
  }
  if (!context) {
    std::fprintf(stderr, "the generated application context failed during creation\n");
    return 101;
  }

  auto backend = options.make_backend();
  auto result = builder.run(std::move(*context), *backend);
  int code = 0;
  if (result) {
    code = *result;
  } else {
    const std::string& e = result.error();
    // A setup failure already carries its own opening words and is printed as it stands.
    if (e.rfind("Failed to setup app: ", 0) == 0)
      std::fprintf(stderr, "%s\n", e.c_str());
    else
      std::fprintf(stderr, "error while running the application: %s\n", e.c_str());
    code = 101;
  }
  // With work still running, the process ends here, before builder and backend would be destroyed
  // by the return.
  if (!builder.work_finished()) platform::end_process_now(code);
  return code;
}

}  // namespace calverond::lib
