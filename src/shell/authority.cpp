#include "shell/authority.h"

#include "shell/permissions.h"

namespace calverond::shell {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool applies(const ResolvedCommand& grant, std::string_view window_label, bool local_origin) {
  // Only local grants exist; a remote one would need its URL pattern, which
  // no page of this application is served under.
  if (grant.context != ResolvedCommand::Context::Local || !local_origin) return false;
  for (const auto& w : grant.windows)
    if (w.matches(window_label)) return true;
  // The application has one web view per window, labelled like its window.
  for (const auto& v : grant.webviews)
    if (v.matches(window_label)) return true;
  return false;
}

bool any_applies(const std::vector<ResolvedCommand>& grants, std::string_view window_label, bool local_origin) {
  for (const auto& g : grants)
    if (applies(g, window_label, local_origin)) return true;
  return false;
}

}  // namespace

CommandAuthority::CommandAuthority(std::shared_ptr<const PermissionCatalogue> catalogue,
                                   std::shared_ptr<const ResolvedCapability> capability)
    : catalogue_(std::move(catalogue)), capability_(std::move(capability)) {}

CommandAuthority::~CommandAuthority() = default;

Result<Grant> CommandAuthority::decide(std::string_view key, std::string_view window_label, bool local_origin) const {
  const std::string name(key);
  if (name.rfind(kPluginPrefix, 0) != 0) {
    // The application's own commands are not looked up while the capability
    // leaves them unchecked; the dispatcher decides about them.
    if (!capability_->app_commands_checked) return Grant{};
    return fail("Command " + name + " not allowed by ACL");
  }
  const std::string refusal = "Command " + name + " not allowed by ACL";
  if (auto d = capability_->denied.find(name); d != capability_->denied.end()) {
    if (any_applies(d->second, window_label, local_origin)) return fail(refusal);
  }
  auto it = capability_->allowed.find(name);
  if (it == capability_->allowed.end()) return fail(refusal);

  Grant grant;
  bool found = false;
  for (const auto& g : it->second) {
    if (!applies(g, window_label, local_origin)) continue;
    found = true;
    if (!g.scope) continue;
    auto s = capability_->command_scopes.find(*g.scope);
    if (s == capability_->command_scopes.end()) continue;
    bool seen = false;  // a second grant naming the same scope adds nothing
    for (const CommandScope* have : grant.scopes) seen = seen || have == &s->second;
    if (!seen) grant.scopes.push_back(&s->second);
  }
  if (!found) return fail(refusal);

  // The plugin's global scope: "plugin:fs|…" → "fs"; a core module's under "core:<module>".
  const std::string_view rest = std::string_view(name).substr(kPluginPrefix.size());
  const std::string plugin(rest.substr(0, rest.find('|')));
  auto global = capability_->global_scopes.find(plugin);
  if (global == capability_->global_scopes.end()) global = capability_->global_scopes.find("core:" + plugin);
  if (global != capability_->global_scopes.end()) grant.scopes.push_back(&global->second);
  return grant;
}

}  // namespace calverond::shell
