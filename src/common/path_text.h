// Paths and their UTF-8 text. Every text this program holds is UTF-8, but
// std::filesystem reads and writes a narrow string in the code page of the
// process on Windows (on Linux: the bytes as they are). These go through
// char8_t, which both systems read as UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace calverond {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8_of_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace calverond
