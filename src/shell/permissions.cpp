/*
 * Looks up permissions and sets by textual reference and matches labels against glob patterns. A
 * reference is split into manifest key and identifier, and the key, or else the caller's context,
 * selects the manifest in which find searches. The pointers handed out lead into the catalogue, so
 * they are valid only while it lives and its entries stay in place.
 */
#include "shell/permissions.h"

#include "shell/glob.h"

namespace calverond::shell {

const PermissionManifest* PermissionCatalogue::manifest(std::string_view key) const {
  auto it = manifests.find(std::string(key));
  return it == manifests.end() ? nullptr : &it->second;
}

ReferenceTarget PermissionCatalogue::find(std::string_view manifest_key, std::string_view identifier) const {
  const PermissionManifest* m = manifest(manifest_key);
  if (!m) return {};
  if (identifier == "default") return {nullptr, m->default_set ? &*m->default_set : nullptr};
  const std::string id(identifier);
  // A permission wins over a set of the same identifier.
  if (auto p = m->permissions.find(id); p != m->permissions.end()) return {&p->second, nullptr};
  if (auto s = m->sets.find(id); s != m->sets.end()) return {nullptr, &s->second};
  return {};
}

std::pair<std::string_view, std::string_view> PermissionCatalogue::split_reference(std::string_view reference) {
  const size_t colon = reference.rfind(':');
  if (colon == std::string_view::npos) return {std::string_view(), reference};
  return {reference.substr(0, colon), reference.substr(colon + 1)};
}

ReferenceTarget PermissionCatalogue::resolve(std::string_view reference, std::string_view context_manifest) const {
  auto [key, id] = split_reference(reference);
  // With the context "core:path", both "default" and "core:path:default" reach the same set.
  return find(key.empty() ? context_manifest : key, id);
}

Result<LabelPattern> LabelPattern::compile(std::string_view pattern) {
  if (!glob_well_formed(pattern)) return fail("invalid window pattern: " + std::string(pattern));
  LabelPattern p;
  p.text_ = std::string(pattern);
  return p;
}

bool LabelPattern::matches(std::string_view label) const { return glob_match_component(text_, label); }

std::string permission_suffix(std::string_view command) {
  std::string s(command);
  for (char& c : s)
    if (c == '_') c = '-';
  return s;
}

}  // namespace calverond::shell
