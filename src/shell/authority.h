// Decides every "plugin:" call of the interface from the permission catalogue
// and the resolved capability of the window "main".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace calverond::shell {

struct CommandScope;
struct ResolvedCapability;
struct PermissionCatalogue;

// A granted call: the scopes that its applying grants name (command scopes,
// then the plugin's global scope).
struct Grant {
  std::vector<const CommandScope*> scopes;
};

class CommandAuthority {
 public:
  CommandAuthority(std::shared_ptr<const PermissionCatalogue> catalogue,
                   std::shared_ptr<const ResolvedCapability> capability);
  ~CommandAuthority();
  // `key` is the whole command name ("plugin:fs|read_file"). Refusal text:
  // "Command {} not allowed by ACL" with the whole name.
  Result<Grant> decide(std::string_view key, std::string_view window_label, bool local_origin) const;
  const PermissionCatalogue& catalogue() const { return *catalogue_; }
  const ResolvedCapability& capability() const { return *capability_; }

 private:
  std::shared_ptr<const PermissionCatalogue> catalogue_;
  std::shared_ptr<const ResolvedCapability> capability_;
};

}  // namespace calverond::shell
