// Everything the shell needs to run this application that is fixed at build
// time, built once per start on the start-up thread.
#pragma once

#include <cstdint>
#include <memory>

#include "config/app_config.h"
#include "shell/assets.h"
#include "shell/authority.h"

namespace calverond::shell {

struct WindowIcon {
  const std::uint8_t* rgba = nullptr;  // width * height * 4 bytes, not owned
  unsigned width = 0;
  unsigned height = 0;
};

struct ApplicationContext {
  config::Config config;
  config::PackageRecord package;
  WindowIcon icon;
  std::shared_ptr<const CommandAuthority> authority;
  EmbeddedAssets assets;
};

// The 32 x 32 default window icon: the application's mark.
WindowIcon default_window_icon();

}  // namespace calverond::shell
