#pragma once

#include "shell/application.h"

namespace calverond::lib {

// The SQL plugin (no migrations, nothing opened in advance), then the dialog
// and file-system plugins, then the path and app modules.
void register_plugins(shell::Builder& builder);

}  // namespace calverond::lib
