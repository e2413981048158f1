#include "shell/fs_scope.h"

#include "common/utf8.h"

#include <deque>

#include "shell/glob.h"
#include "shell/path_vars.h"
#include "shell/permissions.h"

namespace calverond::shell {

namespace fs = std::filesystem;

namespace {

// Linux limits: PATH_MAX counts the terminating NUL.
constexpr size_t kMaxPathBytes = 4095;
constexpr int kMaxLinkHops = 40;

std::vector<std::string> split_components(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string_view::npos) j = s.size();
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

bool has_parent_component(std::string_view path) {
  for (const auto& c : split_components(path))
    if (c == "..") return true;
  return false;
}

// The longest existing folder of `literal` in canonical form, with the rest
// appended as written.
fs::path canonical_prefix(const fs::path& literal) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(literal, ec);
  return ec ? literal : c;
}

std::string join_pattern(const fs::path& literal, const std::string& glob_tail) {
  std::string p = glob_escape(literal.lexically_normal().string());
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (!glob_tail.empty()) p += (p == "/" ? "" : "/") + glob_tail;
  return p;
}

// A scope entry resolved to its patterns: the written form over the
// variable's folder, and the same pattern on the canonical form of its
// leading folders. Nothing when its variable names no folder.
std::vector<std::string> entry_patterns(const std::string& entry, const PathVariables& variables) {
  std::vector<std::string> comps = split_components(entry);
  if (comps.empty()) return {};
  fs::path literal;
  size_t next = 0;
  if (entry[0] == '/') {
    literal = "/";
  } else if (PathVariables::is_variable(comps[0])) {
    auto folder = variables.resolve(comps[0]).folder;
    if (!folder) return {};
    literal = *folder;
    next = 1;
  } else if (!comps[0].empty() && comps[0][0] == '$') {
    // Not one of the variables: the component is taken literally; such a
    // relative pattern can never match an absolute path.
    return {};
  }
  while (next < comps.size() && !glob_has_meta(comps[next]) && comps[next] != ".") literal /= comps[next++];
  std::string tail;
  for (size_t i = next; i < comps.size(); ++i) tail += (tail.empty() ? "" : "/") + comps[i];
  if (!literal.is_absolute()) return {};
  std::vector<std::string> out{join_pattern(literal, tail)};
  std::string canonical = join_pattern(canonical_prefix(literal), tail);
  if (canonical != out[0]) out.push_back(std::move(canonical));
  return out;
}

bool any_entry_matches(const std::vector<ScopeEntry>& entries, const std::string& path,
                       const PathVariables& variables) {
  for (const auto& e : entries)
    for (const auto& pattern : entry_patterns(e.path, variables))
      if (glob_match_path(pattern, path)) return true;
  return false;
}

}  // namespace

std::string forbidden_path_text(std::string_view path) { return "forbidden path: " + std::string(path); }

Status check_path_text(std::string_view path) {
  if (path.empty()) return fail("パスが空です");
  if (path.find('\0') != std::string_view::npos) return fail("パスに使えない文字（NUL）が含まれています");
  if (!is_valid_utf8(path)) return fail("パスが UTF-8 の文字列ではありません");
  if (path.size() > kMaxPathBytes) return fail("パスが長すぎます（" + std::to_string(path.size()) + " バイト）");
  return ok_status();
}

Result<fs::path> resolve_links(const fs::path& absolute) {
  if (!absolute.is_absolute()) return fail("絶対パスではありません: " + absolute.string());
  std::deque<std::string> pending;
  for (auto& c : split_components(absolute.string())) pending.push_back(std::move(c));
  fs::path result = "/";
  int hops = 0;
  while (!pending.empty()) {
    std::string comp = std::move(pending.front());
    pending.pop_front();
    if (comp == ".") continue;
    if (comp == "..") {
      // Only link targets bring these. `result` holds no link, so its parent
      // is the folder the system reaches too; below a component that does
      // not exist this is lexical, and the path matched against the scopes
      // is then the path a command creates, never one that climbs out.
      result = result.parent_path();
      continue;
    }
    fs::path candidate = result / comp;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(candidate, ec);
    if (ec || st.type() == fs::file_type::not_found) {
      // Nothing of this name: taken as written. A later ".." of a link
      // target can climb back into folders that exist, so the walk goes on.
      result = std::move(candidate);
      continue;
    }
    if (st.type() != fs::file_type::symlink) {
      result = std::move(candidate);
      continue;
    }
    if (++hops > kMaxLinkHops) return fail("シンボリックリンクが循環しています: " + absolute.string());
    fs::path target = fs::read_symlink(candidate, ec);
    if (ec) return fail("シンボリックリンクを読めません: " + candidate.string() + " (" + ec.message() + ")");
    std::vector<std::string> target_comps = split_components(target.string());
    if (target.is_absolute()) result = "/";
    for (auto it = target_comps.rbegin(); it != target_comps.rend(); ++it) pending.push_front(*it);
  }
  return result;
}

Result<fs::path> check_scoped_path(std::string_view path, std::optional<std::string_view> base_dir,
                                   const std::vector<const CommandScope*>& scopes, const RuntimeScope& runtime,
                                   const PathVariables& variables, bool own_link) {
  if (auto s = check_path_text(path); !s) return s.error();
  if (has_parent_component(path)) return fail(std::string(kTraversalRefusal));

  fs::path joined(path);
  if (base_dir) {
    auto variable = variable_of_base_dir(*base_dir);
    if (!variable) return fail("不明な基準フォルダです: " + std::string(*base_dir));
    auto folder = variables.resolve(*variable).folder;
    if (!folder) return fail("基準フォルダが見つかりません: " + std::string(*base_dir));
    joined = *folder / joined;
  }
  if (!joined.is_absolute()) return fail("絶対パスを指定してください: " + std::string(path));
  const std::string shown = joined.lexically_normal().string();
  if (shown.size() > kMaxPathBytes) return fail("パスが長すぎます（" + std::to_string(shown.size()) + " バイト）");

  auto prepared = resolve_links(joined);
  if (!prepared) return prepared;
  const std::string candidate = prepared->string();

  for (const CommandScope* scope : scopes)
    if (scope && any_entry_matches(scope->deny, candidate, variables)) return fail(forbidden_path_text(shown));
  bool admitted = false;
  for (const CommandScope* scope : scopes)
    admitted = admitted || (scope && any_entry_matches(scope->allow, candidate, variables));
  if (!admitted && !runtime.admits(candidate)) return fail(forbidden_path_text(shown));
  if (!own_link) return prepared;

  const fs::path written = joined.lexically_normal();
  if (!written.has_filename() || !written.has_parent_path()) return prepared;
  auto folder = resolve_links(written.parent_path());
  if (!folder) return folder;
  fs::path link = *folder / written.filename();
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(link, ec))) return link;
  return prepared;
}

void RuntimeScope::add(std::string pattern) {
  for (const auto& p : patterns_)
    if (p == pattern) return;
  patterns_.push_back(std::move(pattern));
}

Status RuntimeScope::allow_directory(const fs::path& dir, bool recursive) {
  if (auto s = check_path_text(dir.string()); !s) return s;
  if (!dir.is_absolute()) return fail("絶対パスではありません: " + dir.string());
  if (has_parent_component(dir.string())) return fail(std::string(kTraversalRefusal));
  const std::string tail = recursive ? "**" : "*";
  std::lock_guard lock(mu_);
  for (const fs::path& form : {dir, canonical_prefix(dir)}) {
    add(join_pattern(form, ""));
    add(join_pattern(form, tail));
  }
  return ok_status();
}

Status RuntimeScope::allow_file(const fs::path& file) {
  if (auto s = check_path_text(file.string()); !s) return s;
  if (!file.is_absolute()) return fail("絶対パスではありません: " + file.string());
  if (has_parent_component(file.string())) return fail(std::string(kTraversalRefusal));
  std::lock_guard lock(mu_);
  add(join_pattern(file, ""));
  add(join_pattern(canonical_prefix(file), ""));
  return ok_status();
}

std::vector<std::string> RuntimeScope::patterns() const {
  std::lock_guard lock(mu_);
  return patterns_;
}

bool RuntimeScope::admits(std::string_view path) const {
  std::lock_guard lock(mu_);
  for (const auto& p : patterns_)
    if (glob_match_path(p, path)) return true;
  return false;
}

}  // namespace calverond::shell
