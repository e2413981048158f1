// Page and crop images of the OCR pipeline, the shared bilinear resize, and
// the conversion of images into the models' float tensors.
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.h"

namespace calverond::ocr {

// Rows top to bottom, pixels left to right. A buffer of exactly
// width × height bytes is grey; any other is three interleaved channels.
struct Image {
  uint64_t width = 0;
  uint64_t height = 0;
  std::vector<uint8_t> bytes;

  bool grey() const { return bytes.size() == width * height; }
};

// The page as the detector and the crop cutter need it.
struct PreparedPage {
  uint64_t width = 0;            // w: scaled width (also the padded width)
  uint64_t height = 0;           // h: scaled height before padding
  uint64_t pad = 0;              // black rows added above, and as many below
  Image padded;                  // three channels, width × (height + 2·pad)
  uint64_t det_width = 0;        // detector input width
  uint64_t det_height = 0;       // detector input height
  std::vector<float> det_input;  // [1, 3, det_height, det_width]
};

inline constexpr uint64_t kMaxOcrPixels = 12'000'000;

// Integer part of v, divided by 32, rounded to nearest (ties to even), × 32.
uint64_t round_to_multiple_of_32(float v);

// Any source (grey or three-channel) to a three-channel image of the target
// size; a target of zero pixels gives an empty image.
Image resize_bilinear(const Image& src, uint64_t width, uint64_t height);

// Channel-major floats: byte / 127.5 − 1.
std::vector<float> normalize_chw(const Image& rgb);
// Writes the same values into `out` (3 × width × height floats).
void normalize_chw_into(const Image& rgb, float* out);

// One crop resized to height 48 and laid at the left of a 3 × 48 × slab_width
// block of zeros, written into `out`.
void crop_slab(const Image& crop, uint64_t slab_width, float* out);

// Scales, pads and resizes the validated page for the detector, or fails with
// the recognition failure text.
Result<PreparedPage> prepare_page(const Image& page);

// The sizes alone (steps that decide scaling, padding and detector size),
// without touching pixels.
struct PageSizes {
  uint64_t width = 0, height = 0, pad = 0, det_width = 0, det_height = 0;
};
Result<PageSizes> page_sizes(uint64_t width, uint64_t height);

}  // namespace calverond::ocr
