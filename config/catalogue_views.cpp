// The manifests "core:webview" and "core:window": one allow and one deny
// permission per command, and default sets that only read state.
#include "catalogue_build.h"

namespace calverond::config::catalogue {

// Both manifests are built the same way: the full command list makes the pairs, then a shorter
// list picks the commands allowed by default. A new command belongs in the first list, and in the
// second only if every user of the default set should get it. Each name in a default list also
// appears in the pair list of the same manifest; keep it so, or the default would refer to a
// command that has no pair there.
void add_view_manifests(PermissionCatalogue& catalogue) {
  {
    PermissionManifest webview;
    // Creating a window together with its webview is create_webview_window and belongs to this
    // manifest; the window manifest has its own, separate create.
    add_command_pairs(webview, {"clear_all_browsing_data", "create_webview", "create_webview_window",
                                "get_all_webviews", "internal_toggle_devtools", "print", "reparent",
                                "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
                                "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
                                "webview_hide", "webview_position", "webview_show", "webview_size"});
    // default_allowing takes bare command names, unlike the make_set calls for the plugins, which
    // take "allow-" identifiers. Four of the eighteen commands are in the default: three that read
    // state, and internal_toggle_devtools, which does not. Creating, closing, moving or resizing a
    // webview has to be granted by name.
    webview.default_set =
        default_allowing({"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"});
    // The manifest is moved from here, so the default set has to be in place before this call.
    catalogue.manifests.insert_or_assign("core:webview", std::move(webview));
  }
  {
    PermissionManifest window;
    // The names are in alphabetical order, which makes a duplicate or a gap easy to spot. Keep the
    // comma after each one: C++ joins adjacent string literals, so "hide" followed by
    // "inner_position" without it would compile as the single command "hideinner_position" and
    // both real names would lose their pairs.
    add_command_pairs(window, {"available_monitors",
                               "center",
                               "close",
                               "create",
                               "current_monitor",
                               "cursor_position",
                               "destroy",
                               "get_all_windows",
                               "hide",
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
                               "maximize",
                               "minimize",
                               "monitor_from_point",
                               "outer_position",
                               "outer_size",
                               "primary_monitor",
                               "request_user_attention",
                               "scale_factor",
                               "set_always_on_bottom",
                               "set_always_on_top",
                               "set_background_color",
                               "set_badge_count",
                               "set_badge_label",
                               "set_closable",
                               "set_content_protected",
                               "set_cursor_grab",
                               "set_cursor_icon",
                               "set_cursor_position",
                               "set_cursor_visible",
                               "set_decorations",
                               "set_effects",
                               "set_enabled",
                               "set_focus",
                               "set_focusable",
                               "set_fullscreen",
                               "set_icon",
                               "set_ignore_cursor_events",
                               "set_max_size",
                               "set_maximizable",
                               "set_min_size",
                               "set_minimizable",
                               "set_overlay_icon",
                               "set_position",
                               "set_progress_bar",
                               "set_resizable",
                               "set_shadow",
                               "set_simple_fullscreen",
                               "set_size",
                               "set_size_constraints",
                               "set_skip_taskbar",
                               "set_theme",
                               "set_title",
                               "set_title_bar_style",
                               "set_visible_on_all_workspaces",
                               "show",
                               "start_dragging",
                               "start_resize_dragging",
                               "theme",
                               "title",
                               "toggle_maximize",
                               "unmaximize",
                               "unminimize"});
    // Grouped by subject, not alphabetically. Every is_ command of the list above is here and no
    // set_ command is, so a new getter has to be added in both places to be readable by default.
    // The one entry that changes the window is internal_toggle_maximize; the separate
    // toggle_maximize, like maximize and unmaximize, stays outside the default and must be granted
    // by name.
    window.default_set = default_allowing({"get_all_windows",    "scale_factor",
                                           "inner_position",     "outer_position",
                                           "inner_size",         "outer_size",
                                           "is_fullscreen",      "is_minimized",
                                           "is_maximized",       "is_focused",
                                           "is_decorated",       "is_resizable",
                                           "is_maximizable",     "is_minimizable",
                                           "is_closable",        "is_visible",
                                           "is_enabled",         "title",
                                           "current_monitor",    "primary_monitor",
                                           "monitor_from_point", "available_monitors",
                                           "cursor_position",    "theme",
                                           "is_always_on_top",   "internal_toggle_maximize"});
    // The key is the full name with its "core:" prefix, whereas the plugin manifests are stored
    // under bare names such as "fs".
    catalogue.manifests.insert_or_assign("core:window", std::move(window));
  }
}

}  // namespace calverond::config::catalogue
