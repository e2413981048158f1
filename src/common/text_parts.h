// Splitting text at a separator, for paths and patterns.
#pragma once

#include <string_view>
#include <vector>

namespace calverond {

// The non-empty parts of `s` between `separator`s, as views into `s`.
inline std::vector<std::string_view> nonempty_parts(std::string_view s, char separator) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find(separator, i);
    if (j == std::string_view::npos) j = s.size();
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

}  // namespace calverond
