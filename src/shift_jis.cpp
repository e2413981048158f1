#include "shift_jis.h"

#include <cstdint>
#include <unordered_map>

#include "platform/code_page.h"

namespace calverond {
namespace {

// Windows converts from UTF-16 and counts its length in an int; texts of
// 2^31 units or more cannot be converted there, so they are refused here too.
constexpr uint64_t kMaxUtf16Units = uint64_t{1} << 31;

uint64_t utf16_units(std::string_view utf8) {
  uint64_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++units;  // one per lead byte
    if (c >= 0xF0) ++units;           // four-byte sequences need a surrogate pair
  }
  return units;
}

// Length of the UTF-8 sequence starting with `lead`; 0 for a byte that
// cannot start one (the encoder then refuses the text).
size_t sequence_length(unsigned char lead) {
  return lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
}

}  // namespace

Result<std::string> encode_shift_jis(std::string_view text, bool allow_lossy) {
  if (text.empty()) return std::string();
  if (utf16_units(text) >= kMaxUtf16Units) return fail(kShiftJisTooLargeMessage);
  auto encoded = platform::encode_cp932(text);
  if (!encoded) return fail(kShiftJisFailedMessage);
  if (encoded->lossy && !allow_lossy) return fail(kShiftJisLossyMessage);
  return std::move(encoded->bytes);
}

Result<std::vector<std::vector<std::string>>> shift_jis_issues(const std::vector<std::string>& cells) {
  // Each distinct character is converted once per call, however many cells
  // hold it. The memo keeps the outcome: lossy or not.
  std::unordered_map<std::string, bool> lossy_of;
  std::vector<std::vector<std::string>> issues;
  issues.reserve(cells.size());
  for (const std::string& cell : cells) {
    std::vector<std::string>& list = issues.emplace_back();
    size_t i = 0;
    while (i < cell.size()) {
      size_t len = sequence_length(static_cast<unsigned char>(cell[i]));
      if (len == 0 || i + len > cell.size()) return fail(kShiftJisFailedMessage);
      std::string ch = cell.substr(i, len);
      i += len;
      auto found = lossy_of.find(ch);
      if (found == lossy_of.end()) {
        auto encoded = platform::encode_cp932(ch);
        if (!encoded) return fail(kShiftJisFailedMessage);
        found = lossy_of.emplace(ch, encoded->lossy).first;
      }
      if (found->second) list.push_back(std::move(ch));
    }
  }
  return issues;
}

}  // namespace calverond
