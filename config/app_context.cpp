// Assembles the application context once per start, on the start-up thread:
// configuration, assets, package record, catalogue, capability, authority.
#include "config/app_context.h"

#include "shell/permissions.h"

namespace calverond::config {

shell::ApplicationContext build_app_context(shell::EmbeddedAssets assets) {
  shell::ApplicationContext ctx;
  ctx.config = build_config();
  ctx.assets = std::move(assets);
  ctx.package = build_package_record();
  auto catalogue = build_permission_catalogue();
  auto capability = build_main_capability();
  ctx.authority = std::make_shared<const shell::CommandAuthority>(std::move(catalogue), std::move(capability));
  ctx.icon = shell::default_window_icon();
  return ctx;
}

}  // namespace calverond::config
