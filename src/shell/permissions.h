// The permission vocabulary of the shell's core modules and plugins (the
// catalogue) and the resolved capability of the window "main". Both are
// literal data assembled in memory at every start and only read afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace calverond::shell {

// One scope value. Every entry this application knows is the JSON object
// {"path": "<pattern>"}, so it is held by its one member.
struct ScopeEntry {
  std::string path;
  bool operator==(const ScopeEntry&) const = default;
};

struct Permission {
  std::string identifier;  // "allow-version", equal to its key
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<ScopeEntry>> allowed_scope;
  std::optional<std::vector<ScopeEntry>> denied_scope;
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint64_t> version;
};

struct PermissionSet {
  std::string identifier;            // "default" for a default set
  std::string description;           // present, may be empty
  std::vector<std::string> members;  // references, in the order given
};

// Maps order their keys byte by byte, the shorter first on a common prefix
// (std::less<std::string> compares chars as unsigned char).
struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> sets;
  std::optional<std::string> scope_schema;  // a JSON text; absent everywhere here
};

// What a reference ("allow-version", "core:path:default") names.
struct ReferenceTarget {
  const Permission* permission = nullptr;
  const PermissionSet* set = nullptr;
};

struct PermissionCatalogue {
  std::map<std::string, PermissionManifest> manifests;

  const PermissionManifest* manifest(std::string_view key) const;
  // A permission or set of `manifest_key` by its bare identifier; "default"
  // names the manifest's default set, which is not an entry of `sets`.
  ReferenceTarget find(std::string_view manifest_key, std::string_view identifier) const;
  // Splits a reference at its last ":" (identifiers hold no colon); a bare
  // reference is looked up in `context_manifest`.
  ReferenceTarget resolve(std::string_view reference, std::string_view context_manifest) const;
  // Splits "core:path:default" into {"core:path", "default"}; a bare
  // identifier gives an empty manifest key.
  static std::pair<std::string_view, std::string_view> split_reference(std::string_view reference);
};

// A window or web-view label pattern: a glob over the whole label, letter
// case included ("*", "?", "[...]").
class LabelPattern {
 public:
  static Result<LabelPattern> compile(std::string_view pattern);
  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

struct ResolvedCommand {
  enum class Context { Local, Remote };
  Context context = Context::Local;
  std::string remote_url;  // Remote only; no grant here uses it
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  std::optional<std::uint64_t> scope;  // a key of command_scopes
};

struct CommandScope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

struct ResolvedCapability {
  std::map<std::string, std::vector<ResolvedCommand>> allowed;
  std::map<std::string, std::vector<ResolvedCommand>> denied;
  std::map<std::uint64_t, CommandScope> command_scopes;
  std::map<std::string, CommandScope> global_scopes;  // by plugin manifest key
  bool app_commands_checked = false;
};

// The command-permission rule: "allow-"/"deny-" + the command with "_" as "-".
std::string permission_suffix(std::string_view command);

}  // namespace calverond::shell

namespace calverond::config {

// The built-in permission catalogue (14 manifests) and the resolved capability
// of the window "main"; both defined with the rest of the built-in
// configuration.
std::shared_ptr<const shell::PermissionCatalogue> build_permission_catalogue();
std::shared_ptr<const shell::ResolvedCapability> build_main_capability();

}  // namespace calverond::config
