// The resolved capability of the window "main": which core-module and plugin
// commands its own pages may call, and which paths the file-system commands
// may reach. Written out in its final form; nothing is resolved at start.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "shell/permissions.h"

namespace calverond::config {

namespace {

using shell::CommandScope;
using shell::ResolvedCapability;
using shell::ResolvedCommand;
using shell::ScopeEntry;

// One row per module; the key is joined from both fields later. The lists refer to arrays that
// live as long as the table, because the table is a namespace-scope object.
struct ModuleKeys {
  std::string_view module;
  std::initializer_list<std::string_view> commands;
};

// Every granted key: "plugin:" + module + "|" + command.
const ModuleKeys kGranted[] = {
    {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version", "version"}},
    {"dialog", {"ask", "confirm", "message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"fs",
     {"exists", "mkdir", "open", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "remove", "rename", "scope-app-index", "scope-app-recursive", "stat", "write",
      "write_file", "write_text_file"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"sql", {"close", "execute", "load", "select"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu", "set_show_menu_on_left_click",
      "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"available_monitors",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "theme",
      "title"}},
};

using ScopeRef = std::optional<std::uint64_t>;
// A grant that carries no scope number.
constexpr ScopeRef kNone = std::nullopt;

// Replaces the single unscoped grant a key would otherwise get. A number is a position in
// kCommandScopes, counted from 1: "plugin:fs|exists" gets two grants, one unscoped and one tied to
// scope 6, which is kWritable.
struct KeyGrants {
  std::string_view key;
  std::initializer_list<ScopeRef> grants;
};

// Keys whose grant list is not one unscoped grant.
const KeyGrants kSpecialGrants[] = {
    {"plugin:dialog|open", {kNone, kNone}},
    {"plugin:dialog|save", {kNone, kNone}},
    {"plugin:fs|exists", {kNone, 6}},
    {"plugin:fs|mkdir", {kNone, 5}},
    {"plugin:fs|open", {1}},
    {"plugin:fs|read_dir", {kNone, kNone}},
    {"plugin:fs|read_file", {kNone, 4}},
    {"plugin:fs|read_text_file", {kNone, 3}},
    {"plugin:fs|remove", {8}},
    {"plugin:fs|rename", {7}},
    {"plugin:fs|stat", {9}},
    {"plugin:fs|write", {1}},
    {"plugin:fs|write_file", {1}},
    {"plugin:fs|write_text_file", {2}},
    {"plugin:sql|close", {kNone, kNone}},
    {"plugin:sql|load", {kNone, kNone}},
    {"plugin:sql|select", {kNone, kNone}},
};

// The folder itself and the pattern for what lies below it are separate entries; each scope that
// lists one also lists the other, so keep them paired.
constexpr std::string_view kShared = "$DATA/Obrivan/Shared";
constexpr std::string_view kSharedBelow = "$DATA/Obrivan/Shared/**";

// Copying an initializer_list does not copy its elements, so scopes 1, 2, 5 and 6 share this one
// array. A path added here widens all four at once.
const std::initializer_list<std::string_view> kWritable = {"$APPDATA/**",  "$DESKTOP/**", "$DOCUMENT/**",
                                                           "$DOWNLOAD/**", kShared,       kSharedBelow};
const std::initializer_list<std::string_view> kReadable = {
    "$APPDATA/**", "$DESKTOP/**", "$DOCUMENT/**", "$DOWNLOAD/**", "$RESOURCE/**", kShared, kSharedBelow};

// Scopes 1 to 9, in order. Whatever may be read may also be measured: a
// bundle asks a received file's size before it reads it, and a file the
// application placed in a project folder under Documents must not become
// unreadable once the dialog that first reached that folder is gone.
const std::initializer_list<std::string_view> kCommandScopes[] = {
    kWritable,                                       // 1: write_file, open, write
    kWritable,                                       // 2: write_text_file
    kReadable,                                       // 3: read_text_file
    kReadable,                                       // 4: read_file
    kWritable,                                       // 5: mkdir
    kWritable,                                       // 6: exists
    {kShared, kSharedBelow},                         // 7: rename
    {"$APPDATA/pellumo/**", kShared, kSharedBelow},  // 8: remove
    kReadable,                                       // 9: stat
};

// The pattern is a constant, so a failure to compile it is a programming error: the process prints
// the reason and aborts, and value() is reached only on success.
shell::LabelPattern main_window_pattern() {
  auto pattern = shell::LabelPattern::compile("main");
  if (!pattern) {
    std::fprintf(stderr, "window pattern: %s\n", pattern.error().c_str());
    std::abort();
  }
  return std::move(pattern).value();
}

// Ties a grant to local context and to the window "main". The scope number is stored as given,
// with no check that kCommandScopes has such a row.
ResolvedCommand local_grant(ScopeRef scope) {
  ResolvedCommand grant;
  grant.context = ResolvedCommand::Context::Local;
  grant.windows.push_back(main_window_pattern());
  grant.scope = scope;
  return grant;
}

}  // namespace

// Walks kGranted to make one entry per command, then numbers the path scopes the grants refer to.
// kGranted decides which keys exist: a row in kSpecialGrants whose key is not produced from it has
// no effect.
std::shared_ptr<const ResolvedCapability> build_main_capability() {
  auto capability = std::make_shared<ResolvedCapability>();
  for (const auto& module : kGranted) {
    for (std::string_view command : module.commands) {
      // Must match the spelling in kSpecialGrants exactly, since the lookup compares whole
      // strings: module "fs" and command "stat" give "plugin:fs|stat".
      std::string key = "plugin:" + std::string(module.module) + "|" + std::string(command);
      std::vector<ResolvedCommand> grants;
      const KeyGrants* special = nullptr;
      // The search runs to the end of the table, so if a key stood there twice the later row would
      // win.
      for (const auto& s : kSpecialGrants)
        if (s.key == key) special = &s;
      // The listed grants stand in place of the default, not beside it. "plugin:fs|remove"
      // therefore gets one grant, with scope 8, and no unscoped one, while "plugin:event|emit" has
      // no row and gets a single unscoped grant.
      if (special) {
        for (ScopeRef scope : special->grants) grants.push_back(local_grant(scope));
      } else {
        grants.push_back(local_grant(kNone));
      }
      capability->allowed.emplace(std::move(key), std::move(grants));
    }
  }
  // Numbers follow row order, starting at 1, so the seventh row becomes scope 7, the one
  // "plugin:fs|rename" names. A row inserted in the middle shifts each later number, and the
  // grants must then be renumbered too.
  std::uint64_t number = 1;
  for (const auto& entries : kCommandScopes) {
    CommandScope scope;
    for (std::string_view path : entries) scope.allow.push_back(ScopeEntry{std::string(path)});
    capability->command_scopes.emplace(number++, std::move(scope));
  }
  // This entry holds no paths; the paths for "fs" come from the numbered scopes.
  capability->global_scopes.emplace("fs", CommandScope{});
  capability->app_commands_checked = false;
  return capability;
}

}  // namespace calverond::config
