// calverond-testhost: the application served on 127.0.0.1 for browser and
// data-layer tests. Never shipped.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "lib/run.h"
#include "ocr_rapid/ocr_job.h"
#include "platform/memory.h"
#include "shell/loopback/loopback_backend.h"

int main(int argc, char** argv) {
  calverond::platform::use_one_heap_for_all_threads();
  calverond::shell::LoopbackOptions options;
  calverond::lib::RunOptions run;
  for (int i = 1; i < argc; ++i) {
    // Each option needs a value after it. An option given last fails the i + 1 < argc test,
    // matches no branch and ends in the usage text. The ++i then steps over the value.
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      options.port = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--ollama-port") == 0 && i + 1 < argc) {
      const int port = std::atoi(argv[++i]);
      // The range is checked before the narrowing below, where 65536 would turn into 0. Text that
      // is no number gives 0 from atoi and is refused here too.
      if (port <= 0 || port > 65535) {
        std::cerr << "calverond-testhost: --ollama-port takes 1 to 65535\n";
        return 2;
      }
      run.ollama_port = static_cast<std::uint16_t>(port);
    } else if (std::strcmp(argv[i], "--read-timeout-ms") == 0 && i + 1 < argc) {
      const long ms = std::atol(argv[++i]);
      // Zero covers both a literal 0 and text without a number.
      if (ms <= 0) {
        std::cerr << "calverond-testhost: --read-timeout-ms takes a positive number\n";
        return 2;
      }
      options.read_timeout = std::chrono::milliseconds(ms);
    } else if (std::strcmp(argv[i], "--ocr-deadline-ms") == 0 && i + 1 < argc) {
      // Tests give recognitions a hang guard instead of the application's limit.
      const long ms = std::atol(argv[++i]);
      if (ms <= 0) {
        std::cerr << "calverond-testhost: --ocr-deadline-ms takes a positive number\n";
        return 2;
      }
      // Unlike the other options this one takes effect at once, through a call, and is not carried
      // in options or run.
      calverond::ocr::set_ocr_deadline(std::chrono::milliseconds(ms));
    } else if (std::strcmp(argv[i], "--max-connections") == 0 && i + 1 < argc) {
      const int n = std::atoi(argv[++i]);
      // Checked while still signed: -1 cast to unsigned would become a huge limit.
      if (n <= 0) {
        std::cerr << "calverond-testhost: --max-connections takes a positive number\n";
        return 2;
      }
      options.max_connections = static_cast<unsigned>(n);
    } else {
      std::cerr << "usage: calverond-testhost [--port N] [--ollama-port N] [--read-timeout-ms N] "
                   "[--ocr-deadline-ms N] [--max-connections N]\n";
      return 2;
    }
  }
  // The lambda copies options, so it is made only after the loop has filled them in.
  run.make_backend = [options] { return std::make_unique<calverond::shell::LoopbackBackend>(options); };
  return calverond::lib::run_with(std::move(run));
}
