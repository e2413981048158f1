// Starting the desktop's own programs (browser, file manager) without
// waiting for them. The test host swaps in a recorder.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.h"

namespace calverond::platform {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Opens a web address in the default browser. The error text is the
  // operating system's description of why the handler could not start.
  virtual Status open_url(const std::string& url) = 0;
  // Opens a folder in the desktop's file manager.
  virtual Status open_folder(const std::filesystem::path& folder) = 0;
};

// The desktop's URL handler (xdg-open), started detached.
Launcher& system_launcher();

}  // namespace calverond::platform
