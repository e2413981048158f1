#include "lib/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "config/app_context.h"
#include "lib/command.h"
#include "lib/setup_app.h"
#include "lib/states.h"
#include "lib/plugins.h"

namespace calverond::lib {
namespace {

constexpr std::size_t kStartupStack = 8u * 1024 * 1024;

struct StartupJob {
  std::function<shell::ApplicationContext(shell::EmbeddedAssets)> build;
  shell::EmbeddedAssets assets;
  std::optional<shell::ApplicationContext> context;
};

void* build_context_thread(void* arg) {
  auto* job = static_cast<StartupJob*>(arg);
  try {
    job->context.emplace(job->build(std::move(job->assets)));
  } catch (...) {
    job->context.reset();
  }
  return nullptr;
}

}  // namespace

int run_with(RunOptions options) {
  shell::Builder builder;
  register_states(builder);
  register_plugins(builder);
  builder.invoke_handler(&dispatch_command);
  builder.setup(&setup_app);

  // The context is built on a thread of its own with a large stack; the main
  // thread waits for it and nothing else runs meanwhile.
  StartupJob job{options.build_context ? options.build_context : &config::build_app_context,
                 shell::EmbeddedAssets::builtin(), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStartupStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, &build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    return 101;
  }
  pthread_setname_np(thread, "create-context");
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated application context failed during creation\n");
    return 101;
  }

  auto backend = options.make_backend();
  auto result = builder.run(std::move(*job.context), *backend);
  if (!result) {
    const std::string& e = result.error();
    if (e.rfind("Failed to setup app: ", 0) == 0)
      std::fprintf(stderr, "%s\n", e.c_str());
    else
      std::fprintf(stderr, "error while running the application: %s\n", e.c_str());
    return 101;
  }
  return *result;
}

}  // namespace calverond::lib
