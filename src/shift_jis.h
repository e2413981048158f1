// Shift_JIS output for CSV files: the Japanese office programs that read our
// CSV expect Windows code page 932. The browser view cannot encode it, so the
// host does, and can tell beforehand which characters would be lost.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace calverond {

inline constexpr const char* kShiftJisLossyMessage = "Shift_JISで出せない文字があります。保存前の確認が必要です";
inline constexpr const char* kShiftJisTooLargeMessage = "CSVが大きすぎます";
inline constexpr const char* kShiftJisFailedMessage = "Shift_JISへの変換に失敗しました";

// The bytes of `text` in code page 932; an empty text gives no bytes. A
// character without a form becomes "?" only when `allow_lossy` is set, else
// the call is refused so the user can be asked first.
Result<std::string> encode_shift_jis(std::string_view text, bool allow_lossy);

// For each cell, in order, every character (one per occurrence, in order)
// that has no code page 932 form, each as its own UTF-8 text.
Result<std::vector<std::vector<std::string>>> shift_jis_issues(const std::vector<std::string>& cells);

}  // namespace calverond
