// Test build of the window: runs a script (the body of an async function,
// read from the file given as the only argument) in the application's own
// page once it has reached the host, prints "PROBE: <result>" and ends.
// The window tests use it to exercise IPC through the real WebKit view.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/run.h"
#include "shell/gtk/gtk_backend.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: calverond-probe <script file>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::string script((std::istreambuf_iterator<char>(in)), {});
  calverond::lib::RunOptions options;
  options.make_backend = [script] {
    calverond::shell::GtkBackendOptions o;
    o.probe_script = script;
    o.on_probe_result = [](const std::string& result) {
      std::printf("PROBE: %s\n", result.c_str());
      std::fflush(stdout);
    };
    return std::make_unique<calverond::shell::GtkBackend>(std::move(o));
  };
  return calverond::lib::run_with(std::move(options));
}
