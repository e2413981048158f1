#include "platform/windows/path_names.h"

#include <cstdio>
#include <vector>

#include "common/text_parts.h"

namespace calverond::platform::win32_paths {

namespace {

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::vector<std::string> split_names(std::string_view s) {
  std::vector<std::string> out;
  for (std::string_view part : nonempty_parts(s, '\\')) out.emplace_back(part);
  return out;
}

bool only_dots_and_spaces(std::string_view name) { return name.find_first_not_of(". ") == std::string_view::npos; }

// Reserved device names: the name up to its first dot, without the spaces
// before that dot, in any letter case.
bool is_device_name(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (iequals(base, device)) return true;
  if (base.size() < 4) return false;
  const std::string_view stem = base.substr(0, 3);
  if (!iequals(stem, "COM") && !iequals(stem, "LPT")) return false;
  const std::string_view number = base.substr(3);
  if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
  // Superscript one, two and three count as digits here.
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::string shown_character(unsigned char c) {
  if (c >= 0x20) return std::string(1, static_cast<char>(c));
  char buf[8];
  std::snprintf(buf, sizeof buf, "U+%04X", c);
  return buf;
}

// The checks of one name, in the form the system opens it.
SplitResult check_name(const std::string& name, std::string& opened) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
      return PathProblem{PathFault::bad_character, shown_character(c)};
    if (c == ':') return PathProblem{PathFault::not_a_file, {}};  // a stream of the file, not the file
  }
  if (only_dots_and_spaces(name)) return PathProblem{PathFault::not_a_file, {}};
  opened = name;
  while (!opened.empty() && (opened.back() == '.' || opened.back() == ' ')) opened.pop_back();
  if (is_device_name(opened)) return PathProblem{PathFault::not_a_file, {}};
  return SplitPath{};
}

}  // namespace

SplitResult split(std::string_view text) {
  std::string t(text);
  for (char& c : t)
    if (c == '/') c = '\\';

  // "\\?\" hands the rest to the system unchanged; only its drive and share
  // forms name files the scopes can know, and they are read like the plain
  // forms. "\\.\" and "\??\" reach devices and the system's namespaces.
  if (starts_with(t, "\\\\.\\") || starts_with(t, "\\??\\")) return PathProblem{PathFault::not_a_file, {}};
  if (starts_with(t, "\\\\?\\")) {
    std::string rest = t.substr(4);
    if (rest.size() >= 2 && ascii_letter(rest[0]) && rest[1] == ':' && (rest.size() == 2 || rest[2] == '\\'))
      t = rest;
    else if (rest.size() >= 4 && iequals(rest.substr(0, 4), "UNC\\"))
      t = "\\\\" + rest.substr(4);
    else
      return PathProblem{PathFault::not_a_file, {}};
  }

  SplitPath out;
  size_t start = 0;
  std::vector<std::string> root_names;  // server and share
  if (starts_with(t, "\\\\")) {
    const auto names = split_names(std::string_view(t).substr(2));
    const size_t server_end = t.find('\\', 2);
    if (server_end == 2 || names.size() < 2) return PathProblem{PathFault::not_a_file, {}};
    root_names = {names[0], names[1]};
    const size_t share_start = t.find_first_not_of('\\', server_end);
    const size_t share_end = t.find('\\', share_start);
    start = share_end == std::string::npos ? t.size() : share_end;
  } else if (t.size() >= 2 && ascii_letter(t[0]) && t[1] == ':') {
    if (t.size() == 2 || t[2] != '\\') return PathProblem{PathFault::not_absolute, {}};  // "C:a" is relative
    out.root = t.substr(0, 2);
    start = 3;
  } else if (starts_with(t, "\\")) {
    return PathProblem{PathFault::not_absolute, {}};  // relative to the current drive
  }

  const auto names = split_names(std::string_view(t).substr(start));
  // A parent-folder name refuses the path before anything else is looked at.
  for (const std::vector<std::string>* list :
       std::initializer_list<const std::vector<std::string>*>{&root_names, &names})
    for (const auto& name : *list)
      if (name != "." && only_dots_and_spaces(name) && name.find('.') != std::string::npos)
        return PathProblem{PathFault::traversal, {}};

  std::string opened;
  if (!root_names.empty()) {
    std::string parts[2];
    for (int i = 0; i < 2; ++i) {
      if (root_names[i] == ".") return PathProblem{PathFault::not_a_file, {}};
      auto checked = check_name(root_names[i], parts[i]);
      if (auto* problem = std::get_if<PathProblem>(&checked)) return *problem;
    }
    out.root = "\\\\" + parts[0] + "\\" + parts[1];
  }
  for (const auto& name : names) {
    if (name == ".") continue;
    auto checked = check_name(name, opened);
    if (auto* problem = std::get_if<PathProblem>(&checked)) return *problem;
    out.names.push_back(opened);
  }
  return out;
}

std::string native_text(const SplitPath& path) {
  std::string out = path.root;
  if (!out.empty()) out += '\\';
  for (size_t i = 0; i < path.names.size(); ++i) {
    if (i > 0) out += '\\';
    out += path.names[i];
  }
  // A share's root is written without the separator after it.
  if (path.names.empty() && starts_with(out, "\\\\")) out.pop_back();
  return out;
}

std::string scope_text(const SplitPath& path) {
  std::string out;
  if (path.absolute()) out = "/" + path.root;
  for (size_t i = 0; i < path.names.size(); ++i) {
    if (i > 0 || path.absolute()) out += '/';
    out += path.names[i];
  }
  return out;
}

char32_t fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;  // Latin-1 capitals, not the multiplication sign
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c == 0x178) return 0xFF;
    const bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    return (c % 2 == 1) == odd_capitals ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;  // full-width Latin
  return c;
}

bool looks_like_short_name(std::string_view name) {
  const size_t tilde = name.find('~');
  return tilde != std::string_view::npos && tilde + 1 < name.size() && name[tilde + 1] >= '0' && name[tilde + 1] <= '9';
}

}  // namespace calverond::platform::win32_paths
