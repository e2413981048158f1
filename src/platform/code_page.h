// Code page 932 (Shift_JIS with the NEC and IBM extensions) as Windows
// writes it, without best-fit guesses: a character that has no exact form
// becomes the code page's default character "?".
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace calverond::platform {

struct Cp932Bytes {
  std::string bytes;
  bool lossy = false;  // at least one character became "?"
};

// Encodes UTF-8 text. One "?" stands for each Unicode scalar value without
// an exact form. Fails with the converter's text when the input is not
// valid UTF-8 or the converter is not available.
Result<Cp932Bytes> encode_cp932(std::string_view utf8);

}  // namespace calverond::platform
