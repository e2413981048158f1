// The two fixed answers of the OCR commands. Every failure of a recognition,
// whatever its cause, is reported with the same sentence; the runtime's own
// texts never reach the user.
#pragma once

namespace calverond::ocr {

inline constexpr const char* kOcrFailureText = "OCR の認識に失敗しました。書類を確認してください。";
inline constexpr const char* kOcrBusyText = "OCRの処理中です";

}  // namespace calverond::ocr
