/*
 * Decides whether a path may be used, and holds the patterns granted at run time.
 * check_scoped_path checks the text, makes the path absolute, resolves its links and matches the
 * result against the deny entries, then the allow entries, then RuntimeScope. Patterns are made in
 * both the written form and the on-disk form, because the path they are compared with has its
 * links resolved. RuntimeScope guards its list with a mutex; the other functions keep no state.
 */
#include "shell/fs_scope.h"

#include "common/text_parts.h"
#include "common/utf8.h"
#include "platform/path_rules.h"
#include "shell/glob.h"
#include "shell/path_vars.h"
#include "shell/permissions.h"

namespace calverond::shell {

namespace fs = std::filesystem;
using platform::PathFault;
using platform::PathProblem;
using platform::SplitPath;

namespace {

// Linux limits: PATH_MAX counts the terminating NUL. Other systems allow
// longer paths; the shorter limit holds everywhere.
constexpr size_t kMaxPathBytes = 4095;

// The pattern that matches `path` and, with a tail, what lies below it.
std::string join_pattern(const SplitPath& path, const std::string& glob_tail) {
  // Only the path is escaped, so a folder name containing glob characters matches literally while
  // the tail keeps its wildcards. A text already ending in "/", such as a root, gets no second
  // slash.
  std::string p = glob_escape(platform::scope_text(path));
  if (!glob_tail.empty()) p += (p.ends_with('/') ? "" : "/") + glob_tail;
  return p;
}

// The system's stored form of `path` where it exists; `path` itself where
// links cannot be resolved.
SplitPath on_disk_or_as_written(const SplitPath& path) {
  // A resolution error is deliberately not reported: the caller then works with the written form
  // alone.
  auto resolved = platform::resolve_on_disk(path);
  if (auto* p = std::get_if<SplitPath>(&resolved)) return std::move(*p);
  return path;
}

// A scope entry resolved to its patterns: the written form over the
// variable's folder, and the same pattern on the form its leading folders
// have on disk. Nothing when its variable names no folder.
std::vector<std::string> entry_patterns(const std::string& entry, const PathVariables& variables) {
  const std::vector<std::string_view> comps = nonempty_parts(entry, '/');
  if (comps.empty()) return {};
  std::string literal_text;
  size_t next = 0;
  // Only the first component can be a variable.
  if (PathVariables::is_variable(comps[0])) {
    auto folder = variables.resolve(comps[0]).folder;
    if (!folder) return {};
    literal_text = platform::path_text(*folder);
    next = 1;
  } else if (comps[0][0] == '$') {
    // Not one of the variables: the component is taken literally; such a
    // relative pattern can never match an absolute path.
    return {};
  } else if (entry[0] == '/') {
    literal_text = "/";
  }
  for (; next < comps.size() && !glob_has_meta(comps[next]) && comps[next] != "."; ++next) {
    // A variable's folder may already end in a separator of either kind.
    if (!literal_text.empty() && literal_text.back() != '/' && literal_text.back() != '\\') literal_text += '/';
    literal_text += comps[next];
  }
  auto split = platform::split_path(literal_text);
  auto* literal = std::get_if<SplitPath>(&split);
  // An entry that is not anchored at an absolute folder yields no pattern, so it neither allows
  // nor denies anything.
  if (!literal || !literal->absolute()) return {};
  std::string tail;
  for (size_t i = next; i < comps.size(); ++i) {
    if (!tail.empty()) tail += '/';
    tail += comps[i];
  }
  std::vector<std::string> out{join_pattern(*literal, tail)};
  std::string on_disk = join_pattern(on_disk_or_as_written(*literal), tail);
  if (on_disk != out[0]) out.push_back(std::move(on_disk));
  return out;
}

// Patterns are rebuilt on each call, so a link changed on disk or a variable that now resolves
// differently takes effect at the next check.
bool any_entry_matches(const std::vector<ScopeEntry>& entries, const std::string& path,
                       const PathVariables& variables) {
  for (const auto& e : entries)
    for (const auto& pattern : entry_patterns(e.path, variables))
      if (glob_match_path(pattern, path)) return true;
  return false;
}

// An absolute path handed over by the system or the user (a pick, a drop,
// the shared folder), split; refused as the path check refuses it.
Result<SplitPath> absolute_split(const fs::path& path) {
  const std::string text = platform::path_text(path);
  // The text is checked before it is split, so empty, NUL-bearing, non-UTF-8 or overlong input
  // does not reach the splitter.
  if (auto s = check_path_text(text); !s) return s.error();
  auto split = platform::split_path(text);
  if (auto* p = std::get_if<PathProblem>(&split)) return fail(path_refusal_text(*p, text));
  auto& out = std::get<SplitPath>(split);
  if (!out.absolute()) return fail("絶対パスではありません: " + text);
  return std::move(out);
}

}  // namespace

std::string forbidden_path_text(std::string_view path) { return "forbidden path: " + std::string(path); }

std::string path_refusal_text(const PathProblem& problem, std::string_view shown) {
  switch (problem.fault) {
    case PathFault::bad_character:
      return "パスに使えない文字（" + problem.detail + "）が含まれています";
    case PathFault::traversal:
      return std::string(kTraversalRefusal);
    case PathFault::not_absolute:
      return "絶対パスを指定してください: " + std::string(shown);
    case PathFault::not_a_file:
      return forbidden_path_text(shown);
    case PathFault::link_unreadable:
      return "シンボリックリンクを読めません: " + problem.detail;
    case PathFault::link_loop:
      return "シンボリックリンクが循環しています: " + problem.detail;
  }
  return forbidden_path_text(shown);
}

Status check_path_text(std::string_view path) {
  if (path.empty()) return fail("パスが空です");
  if (path.find('\0') != std::string_view::npos) return fail("パスに使えない文字（NUL）が含まれています");
  if (!is_valid_utf8(path)) return fail("パスが UTF-8 の文字列ではありません");
  // The limit counts bytes, not characters: 1365 characters of three bytes each make 4095 and
  // pass, one more makes 4098 and is refused.
  if (path.size() > kMaxPathBytes) return fail("パスが長すぎます（" + std::to_string(path.size()) + " バイト）");
  return ok_status();
}

// Consults no scope, and unlike the pattern builders it reports a link that cannot be resolved as
// an error.
Result<fs::path> resolve_links(const fs::path& absolute) {
  auto split = absolute_split(absolute);
  if (!split) return split.error();
  auto resolved = platform::resolve_on_disk(*split);
  if (auto* p = std::get_if<PathProblem>(&resolved)) return fail(path_refusal_text(*p, platform::path_text(absolute)));
  return platform::native_path(std::get<SplitPath>(resolved));
}

// Returns the path with its links resolved, which is the form that was matched, or a refusal text.
// With `own_link`, a path whose last component is itself a link yields the link's own location
// instead of its target.
Result<fs::path> check_scoped_path(std::string_view path, std::optional<std::string_view> base_dir,
                                   const std::vector<const CommandScope*>& scopes, const RuntimeScope& runtime,
                                   const PathVariables& variables, bool own_link) {
  if (auto s = check_path_text(path); !s) return s.error();
  auto split = platform::split_path(path);
  if (auto* p = std::get_if<PathProblem>(&split)) return fail(path_refusal_text(*p, path));
  SplitPath joined = std::move(std::get<SplitPath>(split));

  // The base folder must be known and present even when `path` is absolute, though only a relative
  // path is joined to it: "a/b.txt" over "/home/u" becomes "/home/u/a/b.txt".
  if (base_dir) {
    auto variable = variable_of_base_dir(*base_dir);
    if (!variable) return fail("不明な基準フォルダです: " + std::string(*base_dir));
    auto folder = variables.resolve(*variable).folder;
    if (!folder) return fail("基準フォルダが見つかりません: " + std::string(*base_dir));
    if (!joined.absolute()) {
      auto base = platform::split_path(platform::path_text(*folder));
      auto* b = std::get_if<SplitPath>(&base);
      if (!b || !b->absolute()) return fail("基準フォルダが見つかりません: " + std::string(*base_dir));
      b->names.insert(b->names.end(), joined.names.begin(), joined.names.end());
      joined = std::move(*b);
    }
  }
  if (!joined.absolute()) return fail("絶対パスを指定してください: " + std::string(path));
  const std::string shown = platform::native_text(joined);
  // Measured again because joining the base folder can push an acceptable relative path over the
  // limit.
  if (shown.size() > kMaxPathBytes) return fail("パスが長すぎます（" + std::to_string(shown.size()) + " バイト）");

  auto resolved = platform::resolve_on_disk(joined);
  if (auto* p = std::get_if<PathProblem>(&resolved)) return fail(path_refusal_text(*p, shown));
  const SplitPath& prepared = std::get<SplitPath>(resolved);
  // Matching uses the resolved form, so a link inside an allowed folder is judged by where it
  // leads.
  const std::string candidate = platform::scope_text(prepared);

  // The deny entries of all scopes come before any allow entry, so one match refuses the path even
  // if another scope or the runtime scope would admit it. Null scopes are skipped.
  for (const CommandScope* scope : scopes)
    if (scope && any_entry_matches(scope->deny, candidate, variables)) return fail(forbidden_path_text(shown));
  bool admitted = false;
  for (const CommandScope* scope : scopes)
    admitted = admitted || (scope && any_entry_matches(scope->allow, candidate, variables));
  if (!admitted && !runtime.admits(candidate)) return fail(forbidden_path_text(shown));
  // A path without names has no last component to split off for the link case below.
  if (!own_link || joined.names.empty()) return platform::native_path(prepared);

  // Resolves the parent folder only and puts the last name back unresolved. Resolving the whole
  // path would follow the link and lose its own location.
  SplitPath folder = joined;
  const std::string name = folder.names.back();
  folder.names.pop_back();
  auto folder_resolved = platform::resolve_on_disk(folder);
  if (auto* p = std::get_if<PathProblem>(&folder_resolved)) return fail(path_refusal_text(*p, shown));
  SplitPath link = std::move(std::get<SplitPath>(folder_resolved));
  link.names.push_back(name);
  const fs::path link_path = platform::native_path(link);
  if (platform::is_link(link_path)) return link_path;
  return platform::native_path(prepared);
}

// Takes no lock, so callers must hold mu_. Skipping duplicates keeps the list from growing when
// the same file or folder is granted again.
void RuntimeScope::add(std::string pattern) {
  for (const auto& p : patterns_)
    if (p == pattern) return;
  patterns_.push_back(std::move(pattern));
}

Status RuntimeScope::allow_directory(const fs::path& dir, bool recursive) {
  auto split = absolute_split(dir);
  if (!split) return split.error();
  // Disk access happens before the lock is taken, so a slow file system does not hold up other
  // checks.
  const SplitPath on_disk = on_disk_or_as_written(*split);
  const std::string tail = recursive ? "**" : "*";
  std::lock_guard lock(mu_);
  for (const SplitPath* form : std::initializer_list<const SplitPath*>{&split.value(), &on_disk}) {
    add(join_pattern(*form, ""));
    add(join_pattern(*form, tail));
  }
  return ok_status();
}

Status RuntimeScope::allow_file(const fs::path& file) {
  auto split = absolute_split(file);
  if (!split) return split.error();
  const SplitPath on_disk = on_disk_or_as_written(*split);
  std::lock_guard lock(mu_);
  add(join_pattern(*split, ""));
  add(join_pattern(on_disk, ""));
  return ok_status();
}

std::vector<std::string> RuntimeScope::patterns() const {
  std::lock_guard lock(mu_);
  // The copy is made while the lock is held, so the caller can read it while grants are being
  // added.
  return patterns_;
}

// Expects the text form that scope_text produces, since the stored patterns are built from it.
// With no grants yet, nothing is admitted.
bool RuntimeScope::admits(std::string_view path) const {
  std::lock_guard lock(mu_);
  for (const auto& p : patterns_)
    if (glob_match_path(p, path)) return true;
  return false;
}

}  // namespace calverond::shell
