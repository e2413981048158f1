#include "lib/plugins.h"

#include "config/app_config.h"
#include "shell/plugins/app_plugin.h"
#include "shell/plugins/dialog_plugin.h"
#include "shell/plugins/fs_plugin.h"
#include "shell/plugins/path_plugin.h"
#include "shell/plugins/sql_plugin.h"

namespace calverond::lib {

void register_plugins(shell::Builder& builder) {
  // The SQL plugin opens nothing in advance: the interface opens its own
  // database after consent.
  builder.plugin(std::make_unique<shell::SqlPlugin>());
  builder.plugin(std::make_unique<shell::DialogPlugin>());
  builder.plugin(std::make_unique<shell::FsPlugin>());
  // Core modules the interface calls directly.
  builder.plugin(std::make_unique<shell::PathPlugin>());
  const config::Config c = config::build_config();
  builder.plugin(std::make_unique<shell::AppPlugin>(c.product_name, c.version, c.identifier));
}

}  // namespace calverond::lib
