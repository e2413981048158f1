// Linux paths: "/" separates names, every other byte but NUL may stand in
// a name, and symbolic links are the only indirection.
#include "platform/path_rules.h"

#include <deque>
#include <system_error>

#include "common/text_parts.h"

namespace calverond::platform {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40;

std::string joined(const SplitPath& path) {
  std::string out = path.root;
  for (size_t i = 0; i < path.names.size(); ++i) {
    if (i > 0) out += '/';
    out += path.names[i];
  }
  return out;
}

}  // namespace

bool windows_path_style() { return false; }

SplitResult split_path(std::string_view text) {
  SplitPath out;
  if (!text.empty() && text[0] == '/') out.root = "/";
  for (std::string_view name : nonempty_parts(text, '/')) {
    if (name == ".") continue;
    if (name == "..") return PathProblem{PathFault::traversal, {}};
    out.names.emplace_back(name);
  }
  return out;
}

std::string path_text(const fs::path& path) { return path.string(); }

fs::path native_path(const SplitPath& path) { return fs::path(joined(path)); }

std::string native_text(const SplitPath& path) { return joined(path); }

std::string scope_text(const SplitPath& path) { return joined(path); }

char32_t fold_name_char(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

SplitResult resolve_on_disk(const SplitPath& absolute) {
  if (!absolute.absolute()) return PathProblem{PathFault::not_absolute, {}};
  std::deque<std::string> pending(absolute.names.begin(), absolute.names.end());
  fs::path result = "/";
  int hops = 0;
  while (!pending.empty()) {
    std::string comp = std::move(pending.front());
    pending.pop_front();
    if (comp == "." || comp.empty()) continue;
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
    if (ec || st.type() == fs::file_type::not_found || st.type() != fs::file_type::symlink) {
      // Not a link, or nothing of this name: taken as written. A later ".."
      // of a link target can climb back into folders that exist, so the
      // walk goes on.
      result = std::move(candidate);
      continue;
    }
    if (++hops > kMaxLinkHops) return PathProblem{PathFault::link_loop, native_text(absolute)};
    fs::path target = fs::read_symlink(candidate, ec);
    if (ec) return PathProblem{PathFault::link_unreadable, candidate.string() + " (" + ec.message() + ")"};
    if (target.is_absolute()) result = "/";
    const std::string target_text = target.string();
    const auto target_names = nonempty_parts(target_text, '/');
    for (auto it = target_names.rbegin(); it != target_names.rend(); ++it) pending.emplace_front(*it);
  }
  SplitPath out;
  out.root = "/";
  const std::string result_text = result.string();
  for (std::string_view name : nonempty_parts(result_text, '/')) out.names.emplace_back(name);
  return out;
}

bool is_link(const fs::path& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

// The library's remove_all removes a symbolic link itself and does not
// follow it.
std::uintmax_t remove_tree(const fs::path& path, std::error_code& ec) { return fs::remove_all(path, ec); }

}  // namespace calverond::platform
