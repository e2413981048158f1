// The plugin manifests "dialog", "fs", "log" and "sql", and the assembly of
// the whole catalogue.
#include "catalogue_build.h"

namespace calverond::config::catalogue {

namespace {

// The generated command pairs go in first, then the hand-written permissions, then the scopes and
// the sets that combine them. The parts refer to each other by identifier strings, which the C++
// compiler cannot check against each other.
PermissionManifest fs_manifest() {
  PermissionManifest fs;
  add_command_pairs(fs, {"copy_file",
                         "create",
                         "exists",
                         "fstat",
                         "ftruncate",
                         "lstat",
                         "mkdir",
                         "open",
                         "read",
                         "read_dir",
                         "read_file",
                         "read_text_file",
                         "read_text_file_lines",
                         "read_text_file_lines_next",
                         "remove",
                         "rename",
                         "seek",
                         "size",
                         "stat",
                         "truncate",
                         "unwatch",
                         "watch",
                         "write",
                         "write_file",
                         "write_text_file"});
  // Two allow permissions are wider than the rule; their deny twins are not.
  put(fs, allow_permission("allow-read-text-file-lines", {"read_text_file_lines", "read_text_file_lines_next"}));
  // Besides the one-call write_file, this allows open and write, the separate steps of writing
  // through an opened file.
  put(fs, allow_permission("allow-write-file", {"write_file", "open", "write"}));

  // Named permissions. The last command names of the two app-specific ones
  // are scope-permission identifiers kept as command names.
  put(fs, allow_permission("create-app-specific-dirs", {"mkdir", "scope-app-index"}));
  put(fs, allow_permission("deny-webview-data-linux", {}));
  put(fs, allow_permission("deny-webview-data-windows", {}));
  // The command half of the allow-<word>-read sets. Of the read groups here, this one alone holds
  // watch and unwatch; size is in read-meta instead, so a folder's read set does not bring it.
  put(fs, allow_permission("read-all", {"read_dir", "read_file", "read", "open", "read_text_file",
                                        "read_text_file_lines", "read_text_file_lines_next", "seek", "stat", "lstat",
                                        "fstat", "exists", "watch", "unwatch"}));
  // Commands and reach in one permission: the last entry names the recursive "app" scope that
  // add_fs_scope_permissions puts.
  put(fs, allow_permission("read-app-specific-dirs-recursive",
                           {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
                            "read_text_file_lines_next", "exists", "scope-app-recursive"}));
  put(fs, allow_permission("read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}));
  put(fs, allow_permission("read-files", {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
                                          "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"}));
  // The commands of read-dirs plus size. The allow-<word>-meta sets use this one, so a change to
  // read-dirs does not reach them.
  put(fs, allow_permission("read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}));
  put(fs, allow_permission("scope", {}));
  put(fs, allow_permission("write-all", {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate",
                                         "write", "write_file", "write_text_file"}));
  // The commands of write-all without mkdir: files can be created and changed, but no folder made.
  // A command added to one list usually has to be considered for the other.
  put(fs, allow_permission("write-files", {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
                                           "write_file", "write_text_file"}));

  // The scopes use the same manifest as the permissions above, so no identifier put earlier may
  // begin to clash with a "scope-<word>" name.
  add_fs_scope_permissions(fs);
  add_fs_sets(fs);
  // deny-default is itself a set, added by add_fs_sets, so the default nests one set beside two
  // permissions.
  fs.default_set =
      make_set("default", {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"});
  return fs;
}

}  // namespace

// Each manifest is built in a local, moved into the map under its plugin name and not touched
// again. insert_or_assign replaces an entry that already has the key, so a repeated name would
// drop the earlier manifest whole.
void add_plugin_manifests(PermissionCatalogue& catalogue) {
  {
    PermissionManifest dialog;
    add_command_pairs(dialog, {"ask", "confirm", "message", "open", "save"});
    // make_set is given permission identifiers, hence the "allow-" prefix that the command list
    // above does without.
    dialog.default_set =
        make_set("default", {"allow-ask", "allow-confirm", "allow-message", "allow-save", "allow-open"});
    catalogue.manifests.insert_or_assign("dialog", std::move(dialog));
  }
  catalogue.manifests.insert_or_assign("fs", fs_manifest());
  {
    // No logging plugin is registered; the vocabulary stands all the same.
    PermissionManifest log;
    add_command_pairs(log, {"log"});
    log.default_set = make_set("default", {"allow-log"});
    catalogue.manifests.insert_or_assign("log", std::move(log));
  }
  {
    PermissionManifest sql;
    add_command_pairs(sql, {"close", "execute", "load", "select"});
    // execute is left out of the default, so a capability that needs it has to name its allow
    // permission as well as the default set.
    sql.default_set = make_set("default", {"allow-close", "allow-load", "allow-select"});
    catalogue.manifests.insert_or_assign("sql", std::move(sql));
  }
}

}  // namespace calverond::config::catalogue

namespace calverond::config {

// Every call builds a new catalogue. It is filled through a non-const pointer and handed out as
// pointer to const, so holders can share it but not change it through what they receive. The
// plugin step runs last, and its insert_or_assign calls would win over an equal key from the steps
// before.
std::shared_ptr<const shell::PermissionCatalogue> build_permission_catalogue() {
  auto catalogue = std::make_shared<shell::PermissionCatalogue>();
  catalogue::add_core_manifests(*catalogue);
  catalogue::add_view_manifests(*catalogue);
  catalogue::add_plugin_manifests(*catalogue);
  return catalogue;
}

}  // namespace calverond::config
