// The scope permissions of "fs" (three reaches per base-folder word) and the
// six sets per word that pair a command permission with one of them.
#include "catalogue_build.h"

namespace calverond::config::catalogue {

namespace {

// The base-folder words other than "app", in map order.
constexpr std::string_view kWords[] = {"appcache", "appconfig", "appdata", "applocaldata", "applog",   "audio",
                                       "cache",    "config",    "data",    "desktop",      "document", "download",
                                       "exe",      "font",      "home",    "localdata",    "log",      "picture",
                                       "public",   "resource",  "runtime", "temp",         "template", "video"};

// "app" stands for these five variables, in this order.
constexpr std::string_view kAppVariables[] = {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"};

// Letters are shifted by ASCII arithmetic, so the result does not depend on the locale: "appdata"
// becomes "$APPDATA".
std::string variable_of(std::string_view word) {
  std::string v = "$";
  for (char c : word) v += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return v;
}

Permission scope_permission(std::string identifier, const std::vector<std::string>& variables, std::string_view tail) {
  Permission p;
  p.identifier = std::move(identifier);
  std::vector<ScopeEntry> entries;
  for (const auto& v : variables) {
    entries.push_back({v});
    if (!tail.empty()) entries.push_back({v + std::string(tail)});
  }
  p.allowed_scope = std::move(entries);
  return p;
}

void add_word_scopes(PermissionManifest& fs, std::string_view word, const std::vector<std::string>& variables) {
  const std::string base = "scope-" + std::string(word);
  put(fs, scope_permission(base, variables, "/*"));
  put(fs, scope_permission(base + "-index", variables, ""));
  put(fs, scope_permission(base + "-recursive", variables, "/**"));
}

// The sets name their parts by identifier: read-meta, read-all and write-all come from
// fs_manifest, the scopes from add_word_scopes. An identifier renamed there must be changed in
// these strings too.
void add_word_sets(PermissionManifest& fs, std::string_view w) {
  const std::string word(w);
  const std::string scope = "scope-" + word;
  auto add = [&](const std::string& id, const char* commands, const std::string& scope_id) {
    fs.sets.insert_or_assign(id, make_set(id, {commands, scope_id}));
  };
  add("allow-" + word + "-meta", "read-meta", scope + "-index");
  add("allow-" + word + "-meta-recursive", "read-meta", scope + "-recursive");
  add("allow-" + word + "-read", "read-all", scope);
  add("allow-" + word + "-read-recursive", "read-all", scope + "-recursive");
  add("allow-" + word + "-write", "write-all", scope);
  add("allow-" + word + "-write-recursive", "write-all", scope + "-recursive");
}

}  // namespace

void add_fs_scope_permissions(PermissionManifest& fs) {
  // "app" needs its own call, since variable_of would give the single name "$APP" instead of the
  // five variables.
  add_word_scopes(fs, "app", std::vector<std::string>(std::begin(kAppVariables), std::end(kAppVariables)));
  for (std::string_view word : kWords) add_word_scopes(fs, word, {variable_of(word)});
}

void add_fs_sets(PermissionManifest& fs) {
  add_word_sets(fs, "app");
  for (std::string_view word : kWords) add_word_sets(fs, word);
  // This set belongs to no folder word; the default set in fs_manifest includes it by its
  // identifier.
  fs.sets.insert_or_assign("deny-default",
                           make_set("deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"}));
}

}  // namespace calverond::config::catalogue
