// One whole recognition: page preparation, detection, crops, orientation and
// recognition, with the job checked between the stages.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/result.h"
#include "ocr_geometry/image.h"
#include "ocr_rapid/engine.h"
#include "ocr_rapid/ocr_job.h"

namespace calverond::ocr {

struct OcrLine {
  std::string text;    // as decoded, not trimmed
  float score = 0.0f;  // 0.5 to 1, rounded to 5 decimals
  // Top-left, top-right, bottom-right, bottom-left in pixels of the page as sent.
  std::array<std::array<float, 2>, 4> box{};
};

// Width and height non-zero, at most 12,000,000 pixels, and a byte count of
// width × height (grey) or 3 × width × height (colour).
Status validate_ocr_image(uint64_t width, uint64_t height, uint64_t byte_count);

// The lines of the page in reading order, or the failure text.
Result<std::vector<OcrLine>> recognize_image(const Image& page, OcrJob& job, OcrEngineCell& cell);

}  // namespace calverond::ocr
