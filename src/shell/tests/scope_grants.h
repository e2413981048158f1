// The command scopes that the main window's capability hands a
// file-system command, for tests of the path check.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/authority.h"
#include "shell/permissions.h"

namespace calverond::shell::testing {

inline const CommandAuthority& main_authority() {
  static CommandAuthority a(config::build_permission_catalogue(), config::build_main_capability());
  return a;
}

inline std::vector<const CommandScope*> scopes_of(const std::string& command) {
  auto g = main_authority().decide("plugin:fs|" + command, "main", true);
  EXPECT_TRUE(g.ok()) << command;
  return g.ok() ? g->scopes : std::vector<const CommandScope*>{};
}

}  // namespace calverond::shell::testing
