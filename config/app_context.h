#pragma once

#include "shell/context.h"

namespace calverond::config {

// Builds the context from the embedded-asset table. Nothing is read from disk.
shell::ApplicationContext build_app_context(shell::EmbeddedAssets assets);

}  // namespace calverond::config
