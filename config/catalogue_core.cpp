// The manifest "core" and the seven core-module manifests from "core:app" to
// "core:tray": command permissions made by rule, and their default sets.
#include "catalogue_build.h"

namespace calverond::config::catalogue {

namespace {

// Makes an allow and a deny permission for each name in the first list, whether or not the default
// set uses it. The default set is stored as given: its member names are not compared with the
// permissions just made, so a name missing from `commands` would leave a member with no permission
// behind it in this manifest.
PermissionManifest module_manifest(std::initializer_list<std::string_view> commands, PermissionSet default_set) {
  PermissionManifest m;
  add_command_pairs(m, commands);
  m.default_set = std::move(default_set);
  return m;
}

}  // namespace

// Adds eight manifests, each under its own name; insert_or_assign means that a second call would
// replace them rather than fail or duplicate them. Most modules put all their commands in the
// default set. "core:app" does not: of its fourteen commands seven are in the default, and the
// others, such as `app_hide` and `remove_data_store`, have permissions but must be named
// explicitly to be allowed.
void add_core_manifests(PermissionCatalogue& catalogue) {
  {
    // "core" holds nothing but the set that gathers the nine module defaults.
    PermissionManifest core;
    // Members are plain names, and nothing is looked up here. That is why the set can name
    // "core:window:default" and "core:webview:default", although those manifests are added by
    // add_view_manifests and not by this function.
    core.default_set = make_set("default", {"core:path:default", "core:event:default", "core:window:default",
                                            "core:webview:default", "core:app:default", "core:image:default",
                                            "core:resources:default", "core:menu:default", "core:tray:default"});
    // Its permission map stays empty, as add_command_pairs is not called for it.
    catalogue.manifests.insert_or_assign("core", std::move(core));
  }

  // `shell_version` reports the version of this desktop shell itself; the
  // application's own version is `version`.
  catalogue.manifests.insert_or_assign(
      "core:app",
      module_manifest({"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
                       "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
                       "set_app_theme", "set_dock_visibility", "shell_version", "version"},
                      default_allowing({"version", "name", "shell_version", "identifier", "bundle_type",
                                        "register_listener", "remove_listener"})));

  // The first list decides which permissions exist, the second which of them the default set
  // holds, in the order written. A new command usually needs an entry in both; placed in the first
  // alone, it gets its pair of permissions but stays out of the default.
  catalogue.manifests.insert_or_assign("core:event",
                                       module_manifest({"emit", "emit_to", "listen", "unlisten"},
                                                       default_allowing({"listen", "unlisten", "emit", "emit_to"})));

  // Five commands give five pairs, ten permissions, and a default set of five members. Names such
  // as "new" recur in the menu and tray modules without clashing, because each manifest keeps its
  // own permission map.
  catalogue.manifests.insert_or_assign(
      "core:image", module_manifest({"from_bytes", "from_path", "new", "rgba", "size"},
                                    default_allowing({"new", "from_bytes", "from_path", "rgba", "size"})));

  // Both lists hold the same 22 commands in different order. `set_as_window_menu` and
  // `set_as_windows_menu_for_nsapp` are separate commands, so neither stands in for the other.
  // Adding a command here does not grant it to the main window: build_main_capability works from
  // its own table, which needs the name as well.
  catalogue.manifests.insert_or_assign("core:menu", module_manifest({"append",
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
                                                                     "text"},
                                                                    default_allowing({"new",
                                                                                      "append",
                                                                                      "prepend",
                                                                                      "insert",
                                                                                      "remove",
                                                                                      "remove_at",
                                                                                      "items",
                                                                                      "get",
                                                                                      "popup",
                                                                                      "create_default",
                                                                                      "set_as_app_menu",
                                                                                      "set_as_window_menu",
                                                                                      "text",
                                                                                      "set_text",
                                                                                      "is_enabled",
                                                                                      "set_enabled",
                                                                                      "set_accelerator",
                                                                                      "set_as_windows_menu_for_nsapp",
                                                                                      "set_as_help_menu_for_nsapp",
                                                                                      "is_checked",
                                                                                      "set_checked",
                                                                                      "set_icon"})));

  // All eight commands are in the default set. Both lists reach their names through
  // permission_suffix, so a member and its permission are spelled alike as long as the command is
  // written the same in both.
  catalogue.manifests.insert_or_assign(
      "core:path", module_manifest({"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                                    "resolve_directory"},
                                   default_allowing({"resolve_directory", "resolve", "normalize", "join", "dirname",
                                                     "extname", "basename", "is_absolute"})));

  // The smallest case shows the rule: one command yields an allow and a deny permission, and the
  // default set has the allow one as its single member.
  catalogue.manifests.insert_or_assign("core:resources", module_manifest({"close"}, default_allowing({"close"})));

  // The same eleven commands stand in both lists, so the default set leaves none out; a deny
  // permission is still made for each, though no default set built here contains one.
  catalogue.manifests.insert_or_assign(
      "core:tray",
      module_manifest({"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
                       "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
                      default_allowing({"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip",
                                        "set_title", "set_visible", "set_temp_dir_path", "set_icon_as_template",
                                        "set_show_menu_on_left_click"})));
}

}  // namespace calverond::config::catalogue
