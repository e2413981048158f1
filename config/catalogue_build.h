// Helpers shared by the files that assemble the permission catalogue.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "shell/permissions.h"

namespace calverond::config::catalogue {

using shell::Permission;
using shell::PermissionCatalogue;
using shell::PermissionManifest;
using shell::PermissionSet;
using shell::ScopeEntry;

// Inserts a permission under its identifier; a repeated identifier replaces
// the earlier one, as every map of the catalogue does.
inline void put(PermissionManifest& m, Permission p) {
  std::string key = p.identifier;
  m.permissions.insert_or_assign(std::move(key), std::move(p));
}

inline Permission allow_permission(std::string identifier, std::vector<std::string> commands) {
  Permission p;
  p.identifier = std::move(identifier);
  p.allowed_commands = std::move(commands);
  return p;
}

// One "allow-" and one "deny-" permission per command, each naming that
// command alone.
inline void add_command_pairs(PermissionManifest& m, std::initializer_list<std::string_view> commands) {
  for (std::string_view c : commands) {
    const std::string suffix = shell::permission_suffix(c);
    put(m, allow_permission("allow-" + suffix, {std::string(c)}));
    Permission deny;
    deny.identifier = "deny-" + suffix;
    deny.denied_commands = {std::string(c)};
    put(m, std::move(deny));
  }
}

inline PermissionSet make_set(std::string identifier, std::initializer_list<std::string_view> members) {
  PermissionSet s;
  s.identifier = std::move(identifier);
  s.description = "";
  for (std::string_view member : members) s.members.emplace_back(member);
  return s;
}

// A default set whose members are the "allow-" permissions of `commands`.
inline PermissionSet default_allowing(std::initializer_list<std::string_view> commands) {
  PermissionSet s = make_set("default", {});
  for (std::string_view c : commands) s.members.push_back("allow-" + shell::permission_suffix(c));
  return s;
}

// Steps of the one straight pass that builds the catalogue, in catalogue order.
void add_core_manifests(PermissionCatalogue& catalogue);    // "core" … "core:tray"
void add_view_manifests(PermissionCatalogue& catalogue);    // "core:webview", "core:window"
void add_plugin_manifests(PermissionCatalogue& catalogue);  // "dialog", "fs", "log", "sql"
// Parts of the "fs" manifest.
void add_fs_scope_permissions(PermissionManifest& fs);
void add_fs_sets(PermissionManifest& fs);

}  // namespace calverond::config::catalogue
