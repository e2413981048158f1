// The file-system plugin's path check: the command scopes that the authority
// hands a call, and the run-time scope, which admits folders and files for the
// rest of the run (the shared folder at start, dialog picks, drops).
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/path_rules.h"

namespace calverond::shell {

struct CommandScope;
class PathVariables;

class RuntimeScope {
 public:
  // Admits a folder (and with `recursive` everything below it at any depth,
  // otherwise its direct contents), in the form written and, when it exists,
  // in its canonical form. The folder need not exist; it must be absolute.
  Status allow_directory(const std::filesystem::path& dir, bool recursive);
  // Admits one file, likewise.
  Status allow_file(const std::filesystem::path& file);
  // The glob patterns admitted so far, in the order they were added.
  std::vector<std::string> patterns() const;
  // Whether a prepared (absolute, links resolved) path matches a pattern.
  bool admits(std::string_view path) const;

 private:
  void add(std::string pattern);  // caller holds mu_
  mutable std::mutex mu_;
  std::vector<std::string> patterns_;
};

// The refusal texts of the path check.
inline constexpr std::string_view kTraversalRefusal =
    "cannot traverse directory, rewrite the path without the use of `../`";
std::string forbidden_path_text(std::string_view path);
// The refusal of a path that the system's path rules turn down before any
// scope is consulted; `shown` is the path as the refusal names it. Every
// system gives the same text for the same kind of refusal.
std::string path_refusal_text(const platform::PathProblem& problem, std::string_view shown);

// Rejects texts that cannot name a file: NUL bytes, invalid UTF-8, empty,
// longer than the system allows.
Status check_path_text(std::string_view path);

// Checks a path argument of a file-system command. `base_dir` names a base
// folder ("Data", "AppData", …) to which a relative path is joined. Steps:
// the system's path rules split the text and refuse what names no file of
// a folder (on Windows: devices, streams, system namespaces); a ".."
// component, or a name the system reads as one, refuses at once; the path
// is joined and made absolute; links are replaced by their targets,
// components that exist take their stored form; then a deny pattern
// refuses, an allow pattern of the scopes or of the run-time scope admits,
// and anything else is "forbidden path: {}". Answers the prepared path, on which the command then works.
// With `own_link` (removing, renaming) a path whose last component is a
// symbolic link answers that link itself, in its prepared folder, so that
// the command acts on the link and not on what it points to; the scope
// decision is the same.
Result<std::filesystem::path> check_scoped_path(std::string_view path, std::optional<std::string_view> base_dir,
                                                const std::vector<const CommandScope*>& scopes,
                                                const RuntimeScope& runtime, const PathVariables& variables,
                                                bool own_link = false);

// Replaces every link along an absolute path by its target and drops "."
// and empty components; components that do not exist are kept as written.
// The ".." of a link target removes the component before it, also below a
// component that does not exist, so the answer never holds "..". Fails when
// a link cannot be read or links loop.
Result<std::filesystem::path> resolve_links(const std::filesystem::path& absolute);

}  // namespace calverond::shell
