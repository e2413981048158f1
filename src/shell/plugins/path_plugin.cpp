/*
 * Answers the path commands with text work on "/"-separated paths. A claimed call has its
 * arguments decoded first, then goes to one path_text function or to the folder lookup, and is
 * answered before the handler returns. The path_text functions never look at the disk, so ".."
 * cancels the name before it even where that name is a symbolic link. Joining and resolving only
 * build a text and leave its clean-up to normalize.
 */
#include "shell/plugins/path_plugin.h"

#include "common/path_text.h"
#include "shell/app.h"
#include "shell/fs_scope.h"
#include "shell/plugins/plugin_args.h"

namespace calverond::shell {

namespace fs = std::filesystem;
using plugin_args::json;

namespace path_text {

std::string normalize(std::string_view p) {
  if (p.empty()) return ".";
  const bool absolute = p.front() == '/';
  const bool trailing = p.back() == '/';
  // Views into `p`, so nothing is copied until the result is built.
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view part = p.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." cancels a name but not an earlier "..", so "a/../../b" gives "../b". At the root of
      // an absolute path it is dropped: "/../a" gives "/a".
      if (!out.empty() && out.back() != "..")
        out.pop_back();
      else if (!absolute)
        out.push_back(part);
      continue;
    }
    out.push_back(part);
  }
  std::string s = absolute ? "/" : "";
  for (size_t k = 0; k < out.size(); ++k) s += (k ? "/" : "") + std::string(out[k]);
  // Only a relative path can end up empty here; "a/../" gives ".", without its trailing "/".
  if (s.empty()) return absolute ? "/" : ".";
  if (trailing && s != "/") s += '/';
  return s;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    // An empty first part would otherwise put "/" in front and make the result absolute. A later
    // part with a leading "/" does not start afresh: "a" and "/b" give "a/b".
    if (part.empty()) continue;
    joined += (joined.empty() ? "" : "/") + part;
  }
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string acc;
  // Stops once the text is absolute: for "/x", "/a", "b" it builds "b", then "/a/b", and "/x" is
  // never read.
  for (auto it = parts.rbegin(); it != parts.rend() && (acc.empty() || acc.front() != '/'); ++it) {
    if (it->empty()) continue;
    acc = acc.empty() ? *it : *it + "/" + acc;
  }
  // `cwd` must be absolute for the result to be so. With "/w", the parts "a" and "../b" become
  // "/w/a/../b", then "/w/b".
  if (acc.empty() || acc.front() != '/') acc = std::string(cwd) + (acc.empty() ? "" : "/" + acc);
  std::string n = normalize(acc);
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  return n;
}

std::string basename(std::string_view p, std::string_view ext) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  if (p == "/") return "";
  const size_t slash = p.rfind('/');
  std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
  // The name must be longer than `ext`, so ".txt" without ".txt" stays ".txt" rather than becoming
  // empty.
  if (!ext.empty() && name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext)
    name.remove_suffix(ext.size());
  return std::string(name);
}

std::string dirname(std::string_view p) {
  if (p.empty()) return ".";
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  const size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  // A doubled separator leaves one behind: "a//b" is cut to "a/" first, then to "a".
  std::string_view d = p.substr(0, slash);
  while (d.size() > 1 && d.back() == '/') d.remove_suffix(1);
  return std::string(d);
}

std::string extname(std::string_view p) {
  const std::string name = basename(p);
  const size_t dot = name.rfind('.');
  // A leading dot marks no extension: ".profile" gives "", while "a.tar.gz" gives ".gz".
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot);
}

}  // namespace path_text

namespace {

Result<std::vector<std::string>> string_list(const json& args, std::string_view key, std::string_view command) {
  auto it = args.find(std::string(key));
  if (it == args.end() || !it->is_array())
    return fail(plugin_args::invalid_args(key, command, "invalid type: expected an array of strings"));
  std::vector<std::string> out;
  for (const auto& v : *it) {
    if (!v.is_string()) return fail(plugin_args::invalid_args(key, command, "invalid type: expected a string"));
    out.push_back(v.get<std::string>());
    // Empty texts pass whatever the check says, since join and resolve skip them; the first other
    // refusal ends the whole list.
    if (auto s = check_path_text(out.back()); !s && !out.back().empty()) return s.error();
  }
  return out;
}

}  // namespace

bool PathPlugin::handle(PluginCall& call) {
  const std::string& c = call.command;
  // Each name here needs its own branch below, because the last `else` treats whatever remains as
  // normalize. False leaves the call unanswered; true means it was answered, even by a refusal.
  if (c != "resolve_directory" && c != "join" && c != "basename" && c != "dirname" && c != "extname" &&
      c != "is_absolute" && c != "normalize" && c != "resolve")
    return false;
  Responder& r = *call.ipc.responder;
  auto args = plugin_args::parse_object(call.ipc.payload, c);
  if (!args) {
    plugin_args::reject(r, args.error());
    return true;
  }
  auto answer = [&r](const json& v) { r.ok_json(plugin_args::dump(v)); };

  if (c == "resolve_directory") {
    auto name = plugin_args::required_string(*args, "directory", c);
    if (!name) return plugin_args::reject(r, name.error()), true;
    auto variable = variable_of_base_dir(*name);
    if (!variable) return plugin_args::reject(r, "不明なフォルダの種類です: " + *name), true;
    auto folder = variables_.resolve(*variable).folder;
    if (!folder) return plugin_args::reject(r, "フォルダが見つかりません: " + *name), true;
    answer(utf8_of_path(*folder));
    return true;
  }
  if (c == "join" || c == "resolve") {
    auto parts = string_list(*args, "paths", c);
    if (!parts) return plugin_args::reject(r, parts.error()), true;
    if (c == "join") {
      answer(path_text::join(*parts));
    } else {
      std::error_code ec;
      const fs::path cwd = fs::current_path(ec);
      // If the current folder cannot be read, "/" stands in, which keeps the result absolute.
      answer(path_text::resolve(*parts, ec ? "/" : utf8_of_path(cwd)));
    }
    return true;
  }
  auto path = plugin_args::required_string(*args, "path", c);
  if (!path) return plugin_args::reject(r, path.error()), true;
  if (c == "basename") {
    auto ext = plugin_args::optional_string(*args, "ext", c);
    if (!ext) return plugin_args::reject(r, ext.error()), true;
    answer(path_text::basename(*path, ext->value_or("")));
  } else if (c == "dirname") {
    answer(path_text::dirname(*path));
  } else if (c == "extname") {
    answer(path_text::extname(*path));
  } else if (c == "is_absolute") {
    // front() needs a non-empty text, so "" is answered false first.
    answer(!path->empty() && path->front() == '/');
  } else {
    answer(path_text::normalize(*path));
  }
  return true;
}

}  // namespace calverond::shell
