#pragma once

#include "shell/app.h"

namespace calverond::lib {

// The start-up hook: settles the shared folder for this run (registered as
// SharedDirState in every case) and gives the window its start size, centred.
// Never fails.
void setup_app(shell::AppHandle& app);

}  // namespace calverond::lib
