#include "shared_dir.h"

#include <vector>

#include "common/utf8.h"
#include "platform/path_rules.h"

namespace calverond {
namespace {

bool is_sep(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

bool is_drive(const std::string& p) {
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// Components after the path's prefix ("C:\", "\\server\share", "/").
std::vector<std::string> components(const std::string& p, std::size_t from, PathStyle style) {
  std::vector<std::string> out;
  std::string cur;
  for (std::size_t i = from; i < p.size(); ++i) {
    if (is_sep(p[i], style)) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += p[i];
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Where the components of an absolute path begin, or nothing when the path
// is not absolute; `share` tells a UNC path.
std::optional<std::size_t> absolute_prefix(const std::string& p, PathStyle style, bool* share) {
  *share = false;
  if (style == PathStyle::Posix) {
    if (!p.empty() && p[0] == '/') return 1;
    return std::nullopt;
  }
  if (is_drive(p) && p.size() >= 3 && is_sep(p[2], style)) return 3;
  // Verbatim form "\\?\…": its first component (a drive such as "C:" or a
  // volume) is the prefix.
  if (p.size() >= 4 && is_sep(p[0], style) && is_sep(p[1], style) && p[2] == '?' && is_sep(p[3], style)) {
    std::size_t end = 4;
    while (end < p.size() && !is_sep(p[end], style)) ++end;
    if (end == 4) return std::nullopt;
    return end;
  }
  if (p.size() >= 2 && is_sep(p[0], style) && is_sep(p[1], style)) {
    // \\server\share: the server and share names are the prefix.
    std::size_t i = 2;
    std::size_t server_end = i;
    while (server_end < p.size() && !is_sep(p[server_end], style)) ++server_end;
    if (server_end == i || server_end >= p.size()) return std::nullopt;
    std::size_t share_begin = server_end + 1;
    std::size_t share_end = share_begin;
    while (share_end < p.size() && !is_sep(p[share_end], style)) ++share_end;
    if (share_end == share_begin) return std::nullopt;
    *share = true;
    return share_end;
  }
  return std::nullopt;
}

}  // namespace

PathStyle native_path_style() { return platform::windows_path_style() ? PathStyle::Windows : PathStyle::Posix; }

SharedDirState resolve_shared_dir(const std::optional<std::string>& value, PathStyle style) {
  SharedDirState state;
  if (!value) return state;
  // Any Unicode white space counts: a value of only U+3000 is as empty as
  // one of blanks.
  const std::string trimmed(trim_white_space(*value));
  if (trimmed.empty()) return state;
  state.from_env = true;
  std::string p = trimmed;
  while (!p.empty() && is_sep(p.back(), style)) p.pop_back();
  const std::string var = kSharedDirVariable;

  bool share = false;
  auto prefix = absolute_prefix(p, style, &share);
  // A POSIX value made only of separators is the root itself: like a drive
  // root, it has no parent folder.
  if (style == PathStyle::Posix && p.empty()) {
    state.error = var + " にドライブや共有フォルダの直下は指定できません: " + trimmed;
    return state;
  }
  if (!prefix) {
    state.error = var + " が絶対パスではありません: " + trimmed;
    return state;
  }
  const auto parts = components(p, *prefix, style);
  for (const auto& c : parts) {
    if (c == "." || c == "..") {
      state.error = var + " に「..」や「.」を含めないでください: " + trimmed;
      return state;
    }
  }
  if (parts.empty()) {
    state.error = var + " にドライブや共有フォルダの直下は指定できません: " + trimmed;
    return state;
  }
  state.path = p;
  return state;
}

std::filesystem::path default_shared_dir(const std::filesystem::path& data_dir) {
  return data_dir / "Obrivan" / "Shared";
}

}  // namespace calverond
