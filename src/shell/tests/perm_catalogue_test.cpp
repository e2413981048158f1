// The permission catalogue and the capability of the window "main", checked
// by walking the data: counts, orders, the command-permission rule, the sets
// and what the capability's grants resolve to.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "shell/permissions.h"

namespace calverond::shell {
namespace {

const PermissionCatalogue& catalogue() {
  // The static keeps the catalogue in place until the process ends, so pointers from separate
  // lookups can be compared with each other.
  static auto c = config::build_permission_catalogue();
  return *c;
}

const ResolvedCapability& capability() {
  static auto c = config::build_main_capability();
  return *c;
}

// What a reference grants, followed through sets.
struct Resolved {
  std::vector<std::string> allowed;  // in order of first appearance
  std::vector<std::string> denied;
  std::vector<std::string> scope;  // allowed scope paths
};

// Follows one reference down to its permissions and appends what they hold to `out`. A reference
// without a key is looked up in `manifest_key`, and a set passes its own manifest down, so the
// bare member "read-meta" of "fs:allow-exe-meta" is sought in "fs". No visited sets are recorded,
// so sets must not contain each other in a circle.
void resolve_into(std::string_view reference, std::string_view manifest_key, Resolved& out) {
  auto [key, id] = PermissionCatalogue::split_reference(reference);
  const std::string owner(key.empty() ? manifest_key : key);
  ReferenceTarget t = catalogue().find(owner, id);
  // A fatal assertion needs a function that returns void, hence the `out` parameter. It leaves
  // only this call: the callers go on with what has been collected, and the test is marked as
  // failed.
  ASSERT_TRUE(t.permission || t.set) << "unresolved reference " << reference << " in " << manifest_key;
  if (t.set) {
    for (const auto& m : t.set->members) resolve_into(m, owner, out);
    return;
  }
  // Allowed commands are kept once, at their first appearance, because tests compare the order.
  // Denied commands and scope paths keep their duplicates.
  for (const auto& c : t.permission->allowed_commands)
    if (std::find(out.allowed.begin(), out.allowed.end(), c) == out.allowed.end()) out.allowed.push_back(c);
  for (const auto& c : t.permission->denied_commands) out.denied.push_back(c);
  if (t.permission->allowed_scope)
    for (const auto& e : *t.permission->allowed_scope) out.scope.push_back(e.path);
}

// With the default empty `manifest_key`, the reference must carry its own key, as "fs:default"
// does.
Resolved resolve(std::string_view reference, std::string_view manifest_key = {}) {
  Resolved r;
  resolve_into(reference, manifest_key, r);
  return r;
}

TEST(PermissionCatalogue, ManifestsInByteOrderWithTheirFigures) {
  struct Row {
    const char* key;
    size_t commands, permissions, sets, default_members;
  };
  // Commands are counted from the permissions themselves: every command that
  // some permission of the manifest allows or denies, scope identifiers aside.
  const Row rows[] = {{"core", 0, 0, 0, 9},
                      {"core:app", 14, 28, 0, 7},
                      {"core:event", 4, 8, 0, 4},
                      {"core:image", 5, 10, 0, 5},
                      {"core:menu", 22, 44, 0, 22},
                      {"core:path", 8, 16, 0, 8},
                      {"core:resources", 1, 2, 0, 1},
                      {"core:tray", 11, 22, 0, 11},
                      {"core:webview", 18, 36, 0, 4},
                      {"core:window", 76, 152, 0, 26},
                      {"dialog", 5, 10, 0, 5},
                      {"fs", 25, 136, 151, 3},
                      {"log", 1, 2, 0, 1},
                      {"sql", 4, 8, 0, 3}};
  // Fatal, because the loop below takes one row per manifest and would read past the end of `rows`
  // if there were more manifests.
  ASSERT_EQ(catalogue().manifests.size(), std::size(rows));
  size_t permissions = 0, sets = 0, i = 0;
  for (const auto& [key, m] : catalogue().manifests) {
    const Row& row = rows[i++];
    SCOPED_TRACE(key);
    EXPECT_EQ(key, row.key);
    // A set, so that a command named by both its allow and its deny permission counts once:
    // "core:app" has 28 permissions but 14 commands.
    std::set<std::string> commands;
    for (const auto& [id, p] : m.permissions) {
      for (const auto& c : p.allowed_commands)
        if (c.rfind("scope-", 0) != 0) commands.insert(c);
      for (const auto& c : p.denied_commands) commands.insert(c);
    }
    EXPECT_EQ(commands.size(), row.commands);
    EXPECT_EQ(m.permissions.size(), row.permissions);
    EXPECT_EQ(m.sets.size(), row.sets);
    ASSERT_TRUE(m.default_set);
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->description, "");
    EXPECT_EQ(m.default_set->members.size(), row.default_members);
    EXPECT_FALSE(m.scope_schema);
    permissions += m.permissions.size();
    sets += m.sets.size();
  }
  // The sum of the permissions column; the sets all come from "fs".
  EXPECT_EQ(permissions, 474u);
  EXPECT_EQ(sets, 151u);
}

TEST(PermissionCatalogue, CommandPermissionsFollowTheRule) {
  // Every "allow-"/"deny-" permission outside the file-system scope names
  // one command whose suffix is its identifier's; only two allow rows of
  // "fs" are wider, while their deny twins keep to the rule.
  for (const auto& [key, m] : catalogue().manifests) {
    for (const auto& [id, p] : m.permissions) {
      SCOPED_TRACE(key + " " + id);
      EXPECT_EQ(p.identifier, id);
      EXPECT_FALSE(p.denied_scope);
      EXPECT_FALSE(p.description);
      EXPECT_FALSE(p.platforms);
      EXPECT_FALSE(p.version);
      const bool allow = id.rfind("allow-", 0) == 0, deny = id.rfind("deny-", 0) == 0;
      if (!allow && !deny) continue;
      // These two begin with "deny-" but are exempt from the rule, and from needing a twin.
      if (key == "fs" && (id == "deny-webview-data-linux" || id == "deny-webview-data-windows")) continue;
      const auto& named = allow ? p.allowed_commands : p.denied_commands;
      const auto& other = allow ? p.denied_commands : p.allowed_commands;
      EXPECT_TRUE(other.empty());
      // Fatal, because the next check reads the first element.
      ASSERT_FALSE(named.empty());
      // Only the first command has to match the identifier, so the wide rows must list their
      // namesake first: "allow-write-file" begins with "write_file", then adds "open" and "write".
      EXPECT_EQ((allow ? "allow-" : "deny-") + permission_suffix(named[0]), id);
      if (key == "fs" && id == "allow-read-text-file-lines") {
        EXPECT_EQ(named, (std::vector<std::string>{"read_text_file_lines", "read_text_file_lines_next"}));
      } else if (key == "fs" && id == "allow-write-file") {
        EXPECT_EQ(named, (std::vector<std::string>{"write_file", "open", "write"}));
      } else {
        EXPECT_EQ(named.size(), 1u);
      }
      // Each command has its twin.
      const std::string twin = (allow ? "deny-" : "allow-") + id.substr(allow ? 6 : 5);
      // The prefix is cut by its length, 6 for "allow-" and 5 for "deny-", and the other one put
      // in front: "allow-open" asks for "deny-open". As both kinds pass through here, the pairing
      // is checked in both directions.
      EXPECT_TRUE(m.permissions.count(twin)) << twin;
    }
    // Key order puts every allow- before every deny-.
    std::string last_allow, first_deny;
    // The walk is in key order, so the last allow- and the first deny- are enough to prove the
    // order of all pairs.
    for (const auto& [id, p] : m.permissions) {
      if (id.rfind("allow-", 0) == 0) last_allow = id;
      if (id.rfind("deny-", 0) == 0 && first_deny.empty()) first_deny = id;
    }
    // A manifest without permissions, such as "core", leaves both strings empty and has nothing to
    // compare.
    if (!first_deny.empty()) {
      EXPECT_LT(last_allow, first_deny) << key;
    }
  }
  EXPECT_EQ(resolve("core:menu:allow-set-as-help-menu-for-nsapp").allowed,
            (std::vector<std::string>{"set_as_help_menu_for_nsapp"}));
  EXPECT_EQ(resolve("core:menu:deny-set-as-help-menu-for-nsapp").denied,
            (std::vector<std::string>{"set_as_help_menu_for_nsapp"}));
}

TEST(PermissionCatalogue, ReferencesSplitAtTheLastColon) {
  // Two colons tell the cases apart: a split at the first one would give the key "core" and the
  // identifier "path:default".
  auto [key, id] = PermissionCatalogue::split_reference("core:path:default");
  EXPECT_EQ(key, "core:path");
  EXPECT_EQ(id, "default");
  ReferenceTarget t = catalogue().resolve("core:path:default", "");
  ASSERT_TRUE(t.set);
  // Equal addresses show that the lookup hands out the catalogue's own set and not a copy.
  EXPECT_EQ(t.set, &*catalogue().manifest("core:path")->default_set);
  // The default set is held in its own field and is not repeated among the named sets, so code
  // that walks `sets` doesn't meet it.
  EXPECT_TRUE(catalogue().manifest("core:path")->sets.empty());
  // "core" knows nothing but its default set.
  EXPECT_FALSE(catalogue().find("core", "allow-version").permission);
  EXPECT_FALSE(catalogue().find("core", "allow-version").set);
  // Identifiers are local to their manifest.
  EXPECT_EQ(resolve("dialog:allow-open").allowed, std::vector<std::string>{"open"});
  EXPECT_EQ(resolve("fs:allow-open").allowed, std::vector<std::string>{"open"});
  // The same identifier in two manifests must lead to two objects; a lookup that ignored the key
  // would answer the same pointer twice.
  EXPECT_NE(catalogue().find("dialog", "allow-open").permission, catalogue().find("fs", "allow-open").permission);
  EXPECT_FALSE(catalogue().manifest("core:window")->sets.count("default"));
}

TEST(PermissionCatalogue, DefaultSetsGrantWhatTheyShould) {
  // Every member resolves, and none is a deny- permission ("deny-default"
  // of "fs" is a set that grants nothing).
  for (const auto& [key, m] : catalogue().manifests)
    for (const auto& member : m.default_set->members) {
      // The manifest's key goes along because a member may be written without one.
      ReferenceTarget t = catalogue().resolve(member, key);
      ASSERT_TRUE(t.permission || t.set) << key << " " << member;
      if (t.permission) {
        // rfind with start 0 answers 0 only when the text begins with the prefix, so any other
        // result passes.
        EXPECT_NE(t.permission->identifier.rfind("deny-", 0), 0u) << key << " " << member;
      }
    }
  // The "core" set reaches 58 commands of the seven modules and 30 of
  // window and web view (command names repeat across modules).
  size_t core_commands = 0;
  // Sizes are added per member instead of merging the names, since equal names in two modules are
  // different commands.
  for (const auto& member : catalogue().manifest("core")->default_set->members) {
    const Resolved r = resolve(member);
    core_commands += r.allowed.size();
    EXPECT_TRUE(r.denied.empty());
  }
  // From the default_members figures above: app 7, event 4, image 5, menu 22, path 8, resources 1
  // and tray 11 make 58; webview 4 and window 26 make 30.
  EXPECT_EQ(core_commands, 88u);
  const Resolved app = resolve("core:app:default");
  EXPECT_EQ(std::count(app.allowed.begin(), app.allowed.end(), "set_app_theme"), 0);
  EXPECT_EQ(resolve("core:menu:default").allowed.front(), "new");
  EXPECT_EQ(resolve("core:menu:default").allowed.back(), "set_icon");
  // Three members unfold into nine entries, in order of first appearance. Two of them,
  // "scope-app-index" and "scope-app-recursive", are listed as commands although they name scopes,
  // which is how "plugin:fs|scope-app-index" becomes a granted key.
  EXPECT_EQ(
      resolve("fs:default").allowed,
      (std::vector<std::string>{"mkdir", "scope-app-index", "read_dir", "read_file", "read_text_file",
                                "read_text_file_lines", "read_text_file_lines_next", "exists", "scope-app-recursive"}));
  // Those two entries are names only: no path comes with them.
  EXPECT_TRUE(resolve("fs:default").scope.empty());
  EXPECT_TRUE(resolve("fs:deny-default").allowed.empty());
  // "execute" is not in the default, so the capability has to grant it by a reference of its own.
  EXPECT_EQ(resolve("sql:default").allowed, (std::vector<std::string>{"close", "load", "select"}));
  EXPECT_EQ(resolve("core:resources:default").allowed, std::vector<std::string>{"close"});
}

TEST(PermissionCatalogue, ScopePermissionsAndSetsOfTheFileSystem) {
  const PermissionManifest& fs = *catalogue().manifest("fs");
  size_t scope_permissions = 0, entries = 0;
  for (const auto& [id, p] : fs.permissions) {
    if (id.rfind("scope", 0) != 0) {
      EXPECT_FALSE(p.allowed_scope) << id;
      continue;
    }
    ++scope_permissions;
    // The bare "scope" counts towards the 76 but is left out of the shape checks and of the entry
    // total.
    if (id == "scope") continue;
    SCOPED_TRACE(id);
    EXPECT_TRUE(p.allowed_commands.empty() && p.denied_commands.empty());
    ASSERT_TRUE(p.allowed_scope && !p.allowed_scope->empty());
    entries += p.allowed_scope->size();
    // The length test comes first because size() - 6 would wrap around for a shorter identifier
    // and make substr throw.
    const bool index = id.size() > 6 && id.substr(id.size() - 6) == "-index";
    const bool recursive = id.find("-recursive") != std::string::npos;
    // The number of base directories a permission covers. The three app forms are matched in full
    // because "scope-appcache" also begins with "scope-app" and has one.
    const size_t vars =
        id.rfind("scope-app", 0) == 0 && (id == "scope-app" || id == "scope-app-index" || id == "scope-app-recursive")
            ? 5
            : 1;
    // An index form lists each directory alone; the others add a wildcard entry for each. So
    // "scope-app-index" has 5 entries, "scope-app" 10 and "scope-log" 2.
    EXPECT_EQ(p.allowed_scope->size(), index ? vars : 2 * vars);
    for (size_t k = 0; k < p.allowed_scope->size(); ++k) {
      const std::string& path = (*p.allowed_scope)[k].path;
      EXPECT_EQ(path[0], '$');
      const bool bare = path.find('/') == std::string::npos;
      if (index || k % 2 == 0) {
        EXPECT_TRUE(bare);
      } else {
        EXPECT_EQ(path.substr(path.find('/')), recursive ? "/**" : "/*");
      }
    }
  }
  EXPECT_EQ(scope_permissions, 76u);
  // The app forms give 5 + 10 + 10 = 25. The other 72 permissions give 120: 24 index forms with
  // one entry and 48 with two.
  EXPECT_EQ(entries, 145u);
  // Positions 0 and 1 belong to the first directory, so position 2 is the second one in its bare
  // form.
  EXPECT_EQ((*fs.permissions.at("scope-app").allowed_scope)[2].path, "$APPDATA");
  EXPECT_EQ(fs.permissions.at("scope-log").allowed_scope->at(1).path, "$LOG/*");
  // "-" sorts before letters.
  auto pos = [&](const char* id) { return std::distance(fs.permissions.begin(), fs.permissions.find(id)); };
  EXPECT_LT(pos("scope-app-recursive"), pos("scope-appcache"));
  EXPECT_LT(pos("scope-temp-recursive"), pos("scope-template"));

  // Sets: a command permission then a scope permission of the same word.
  EXPECT_EQ(fs.sets.begin()->first, "allow-app-meta");
  EXPECT_EQ(fs.sets.rbegin()->first, "deny-default");
  // Together with the line above, this shows that "deny-default" is the only set after the allow-
  // ones.
  EXPECT_EQ(std::prev(fs.sets.end(), 2)->first, "allow-video-write-recursive");
  for (const auto& [id, s] : fs.sets) {
    SCOPED_TRACE(id);
    EXPECT_EQ(s.identifier, id);
    EXPECT_EQ(s.description, "");
    // Fatal, because both members are read by position below.
    ASSERT_EQ(s.members.size(), 2u);
    for (const auto& m : s.members) EXPECT_TRUE(fs.permissions.count(m)) << m;
    if (id == "deny-default") continue;
    const std::string& first = s.members[0];
    const std::string& second = s.members[1];
    const bool recursive = id.size() > 10 && id.substr(id.size() - 10) == "-recursive";
    // The word in the identifier decides the first member: "-meta" takes "read-meta", "-read"
    // takes "read-all" and "-write" takes "write-all".
    if (id.find("-meta") != std::string::npos) {
      EXPECT_EQ(first, "read-meta");
    }
    if (id.find("-read") != std::string::npos) {
      EXPECT_EQ(first, "read-all");
    }
    if (id.find("-write") != std::string::npos) {
      EXPECT_EQ(first, "write-all");
    }
    // The second member sets the reach. Recursive sets take a recursive scope, other meta sets an
    // index one, and the rest neither, so that metadata alone doesn't reach into the directory's
    // entries.
    if (recursive) {
      EXPECT_EQ(second.substr(second.size() - 10), "-recursive");
    } else if (first == "read-meta") {
      EXPECT_EQ(second.substr(second.size() - 6), "-index");
    } else {
      EXPECT_EQ(second.find("-index"), std::string::npos);
    }
  }
  EXPECT_EQ(fs.sets.at("allow-exe-meta").members, (std::vector<std::string>{"read-meta", "scope-exe-index"}));
  // The paths come from the second member alone, since permissions outside the scope- family carry
  // no scope.
  EXPECT_EQ(resolve("fs:allow-exe-read").scope, (std::vector<std::string>{"$EXE", "$EXE/*"}));
  auto spos = [&](const char* id) { return std::distance(fs.sets.begin(), fs.sets.find(id)); };
  EXPECT_LT(spos("allow-app-write-recursive"), spos("allow-appcache-meta"));
}

// The grant lists that the capability's catalogue entries produce, in the
// order the capability takes them.
std::map<std::string, std::vector<std::optional<std::uint64_t>>> expected_grants() {
  // Maps a full command key to the scope numbers of its grants, nullopt for a grant without one.
  // The map sorts its keys, so the test can walk it in step with the capability.
  std::map<std::string, std::vector<std::optional<std::uint64_t>>> grants;
  auto grant = [&](const std::string& module, const std::string& reference, std::optional<std::uint64_t> scope) {
    // One reference may fill several keys, and several may add to the same key: "plugin:sql|close"
    // gets nullopt twice, from "sql:default" and from "sql:allow-close".
    for (const auto& c : resolve(reference).allowed) grants["plugin:" + module + "|" + c].push_back(scope);
  };
  for (const auto& member : catalogue().manifest("core")->default_set->members) {
    auto [key, id] = PermissionCatalogue::split_reference(member);
    // Drops the five characters of "core:", so commands of "core:path" get keys such as
    // "plugin:path|join".
    grant(std::string(key.substr(5)), member, std::nullopt);
  }
  grant("dialog", "dialog:default", std::nullopt);
  grant("dialog", "dialog:allow-open", std::nullopt);
  grant("dialog", "dialog:allow-save", std::nullopt);
  grant("sql", "sql:default", std::nullopt);
  for (const char* p : {"sql:allow-close", "sql:allow-load", "sql:allow-select", "sql:allow-execute"})
    grant("sql", p, std::nullopt);
  grant("fs", "fs:default", std::nullopt);
  grant("fs", "fs:allow-read-dir", std::nullopt);
  // Numbers start at 1 and rise with the list, so its order matters. The three commands of
  // "fs:allow-write-file" share number 1, and "plugin:fs|read_file" ends with nullopt from the
  // default set, then 4.
  std::uint64_t n = 1;
  for (const char* p :
       {"fs:allow-write-file", "fs:allow-write-text-file", "fs:allow-read-text-file", "fs:allow-read-file",
        "fs:allow-mkdir", "fs:allow-exists", "fs:allow-rename", "fs:allow-remove", "fs:allow-stat"})
    grant("fs", p, n++);
  return grants;
}

TEST(MainCapability, IsWhatItsCatalogueEntriesGrant) {
  const auto expected = expected_grants();
  const ResolvedCapability& cap = capability();
  // Distinct keys: 88 of core, 5 of dialog, 4 of sql and 16 of fs.
  ASSERT_EQ(cap.allowed.size(), 113u);
  size_t total = 0;
  auto e = expected.begin();
  for (const auto& [key, grants] : cap.allowed) {
    // Stops before `e` is read when the capability holds more keys than expected.
    ASSERT_NE(e, expected.end());
    EXPECT_EQ(key, e->first);
    std::vector<std::optional<std::uint64_t>> scopes;
    for (const auto& g : grants) {
      scopes.push_back(g.scope);
      EXPECT_EQ(g.context, ResolvedCommand::Context::Local);
      ASSERT_EQ(g.windows.size(), 1u);
      EXPECT_EQ(g.windows[0].text(), "main");
      EXPECT_TRUE(g.webviews.empty());
    }
    // Compares the order of the grants as well as their scopes.
    EXPECT_EQ(scopes, e->second) << key;
    total += grants.size();
    ++e;
  }
  // Grants, repeats included: core 88, dialog 5 + 2, sql 3 + 4, and fs 9 + 1 without a scope and
  // 11 with one.
  EXPECT_EQ(total, 123u);
  EXPECT_TRUE(cap.denied.empty());
  EXPECT_FALSE(cap.app_commands_checked);
}

TEST(MainCapability, CommandScopesHoldWhatTheirPermissionsName) {
  const ResolvedCapability& cap = capability();
  ASSERT_EQ(cap.command_scopes.size(), 9u);
  size_t entries = 0;
  // Listed in the order of the scope numbers: number n belongs to sources[n - 1]. The count of 9
  // asserted above keeps that index in range.
  const char* sources[] = {"fs:allow-write-file", "fs:allow-write-text-file", "fs:allow-read-text-file",
                           "fs:allow-read-file",  "fs:allow-mkdir",           "fs:allow-exists",
                           "fs:allow-rename",     "fs:allow-remove",          "fs:allow-stat"};
  std::uint64_t n = 1;
  for (const auto& [number, scope] : cap.command_scopes) {
    EXPECT_EQ(number, n);
    EXPECT_TRUE(scope.deny.empty());
    entries += scope.allow.size();
    // The scope's grant allows exactly the commands that refer to it.
    std::set<std::string> referring;
    // Collects the command names, the part after "|", whose grants carry this number. A grant
    // without a scope never equals a number, so it is passed over.
    for (const auto& [key, grants] : cap.allowed)
      for (const auto& g : grants)
        if (g.scope == number) referring.insert(key.substr(key.find('|') + 1));
    const auto allowed = resolve(sources[n - 1]).allowed;
    EXPECT_EQ(referring, std::set<std::string>(allowed.begin(), allowed.end())) << number;
    ++n;
  }
  EXPECT_EQ(entries, 50u);
  // Equal by value, though each number has an entry of its own: writing a file as bytes or as text
  // reaches the same paths, and so does reading.
  EXPECT_EQ(cap.command_scopes.at(1).allow, cap.command_scopes.at(2).allow);
  EXPECT_EQ(cap.command_scopes.at(3).allow, cap.command_scopes.at(4).allow);
  // A file that may be read may also be measured.
  EXPECT_EQ(cap.command_scopes.at(9).allow, cap.command_scopes.at(4).allow);
  EXPECT_EQ(cap.command_scopes.at(4).allow.size(), 7u);
  EXPECT_EQ(cap.command_scopes.at(8).allow.front().path, "$APPDATA/pellumo/**");
  ASSERT_EQ(cap.global_scopes.size(), 1u);
  // The entry exists but is empty, so the authority still hands out a global scope for fs
  // commands, one that neither allows nor denies a path.
  EXPECT_TRUE(cap.global_scopes.at("fs").allow.empty() && cap.global_scopes.at("fs").deny.empty());
}

}  // namespace
}  // namespace calverond::shell
