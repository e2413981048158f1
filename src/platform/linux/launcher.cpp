/*
 * Hands a URL or folder to xdg-open in a process of its own, through one launcher shared by all
 * callers. Success means only that the process started; its exit status is collected and dropped.
 */
#include "platform/launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace calverond::platform {
namespace {

// Starts xdg-open detached; a waiter thread reaps it so no zombie remains.
Status spawn_detached(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // These pointers reach into argv's strings, which must stay unchanged until the spawn returns.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  // posix_spawnp returns its error code directly, so errno is not consulted.
  if (rc != 0) return fail(std::strerror(rc));
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return ok_status();
}

class XdgLauncher final : public Launcher {
 public:
  Status open_url(const std::string& url) override { return spawn_detached({"xdg-open", url}); }
  Status open_folder(const std::filesystem::path& folder) override {
    return spawn_detached({"xdg-open", folder.string()});
  }
};

}  // namespace

Launcher& system_launcher() {
  static XdgLauncher launcher;
  return launcher;
}

}  // namespace calverond::platform
