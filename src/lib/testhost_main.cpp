// calverond-testhost: the application served on 127.0.0.1 for browser and
// data-layer tests. Never shipped.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "lib/run.h"
#include "platform/memory.h"
#include "shell/loopback/loopback_backend.h"

int main(int argc, char** argv) {
  calverond::platform::use_one_heap_for_all_threads();
  calverond::shell::LoopbackOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      options.port = std::atoi(argv[++i]);
    } else {
      std::cerr << "usage: calverond-testhost [--port N]\n";
      return 2;
    }
  }
  calverond::lib::RunOptions run;
  run.make_backend = [options] { return std::make_unique<calverond::shell::LoopbackBackend>(options); };
  return calverond::lib::run_with(std::move(run));
}
