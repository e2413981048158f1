/*
 * Packs crops into flat float batches for the classifier and the recogniser, and turns the
 * recogniser's probabilities into text with a score. Batches name crops by index, so sorting moves
 * no pixels. decode_greedy builds a line from the output, and keep_line and better_reading then
 * judge it.
 */
#include "ocr_geometry/decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace calverond::ocr {

namespace {

// Key that orders floats like IEEE 754's totalOrder when compared as signed
// integers (negative NaN < −∞ < … < −0 < +0 < … < +∞ < NaN).
inline int32_t total_order_key(float v) {
  int32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // For negative floats the mask is 0x7FFFFFFF, which flips everything but the sign bit, so larger
  // magnitudes sort lower. Positive floats keep their bits.
  return bits ^ static_cast<int32_t>(static_cast<uint32_t>(bits >> 31) >> 1);
}

float ratio(const Image& im) { return static_cast<float>(im.width) / static_cast<float>(im.height); }

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

float round5(float v) { return std::nearbyint(v * 100000.0f) / 100000.0f; }

std::vector<size_t> sort_crops_by_ratio(const std::vector<size_t>& indexes, const std::vector<Image>& crops) {
  std::vector<size_t> out = indexes;
  // Crops of similar shape end up side by side, narrowest first; equal ratios keep the given
  // order.
  std::stable_sort(out.begin(), out.end(), [&](size_t a, size_t b) { return ratio(crops[a]) < ratio(crops[b]); });
  return out;
}

std::vector<float> cls_batch_input(const std::vector<size_t>& batch, const std::vector<Image>& crops) {
  const size_t slab = 3 * 48 * kClsWidth;
  std::vector<float> out(batch.size() * slab);
  for (size_t k = 0; k < batch.size(); ++k) crop_slab(crops[batch[k]], kClsWidth, out.data() + k * slab);
  return out;
}

float max_crop_ratio(const std::vector<size_t>& batch, const std::vector<Image>& crops) {
  // Starting here keeps a batch of narrow crops at the base ratio: a 96 × 48 crop, ratio 2, does
  // not lower it.
  float m = 320.0f / 48.0f;
  for (size_t i : batch) {
    const float r = ratio(crops[i]);
    if (r > m || std::isnan(m)) m = r;
  }
  return m;
}

uint64_t rec_width(float max_ratio) {
  const float w = 48.0f * max_ratio;
  // Written as a negation so that NaN gives 0 too. The next test catches values too large for the
  // cast, which would be undefined.
  if (!(w >= 0.0f)) return 0;
  if (w >= 1.8e19f) return UINT64_MAX;
  return static_cast<uint64_t>(w);
}

std::vector<float> rec_batch_input(const std::vector<size_t>& batch, const std::vector<Image>& crops, uint64_t width) {
  const size_t slab = 3 * 48 * width;
  std::vector<float> out(batch.size() * slab);
  for (size_t k = 0; k < batch.size(); ++k) crop_slab(crops[batch[k]], width, out.data() + k * slab);
  return out;
}

bool upside_down(float p_upright, float p_turned) { return p_turned > kTurnProbability && p_turned > p_upright; }

void turn_180(Image& crop) {
  const size_t n = crop.bytes.size() / 3;
  uint8_t* b = crop.bytes.data();
  // Reversing the order of the pixels is a half turn and needs no width. An empty crop starts with
  // j at 0, since n − 1 would wrap around.
  for (size_t i = 0, j = n ? n - 1 : 0; i < j; ++i, --j) {
    std::swap_ranges(b + 3 * i, b + 3 * i + 3, b + 3 * j);
  }
}

DecodedLine decode_greedy(const float* probs, size_t steps, const std::vector<std::string>& dictionary) {
  const size_t classes = dictionary.size();
  DecodedLine line;
  float sum = 0.0f;
  size_t count = 0;
  size_t previous = 0;
  for (size_t t = 0; t < steps; ++t) {
    const float* row = probs + t * classes;
    size_t best = 0;
    int32_t best_key = total_order_key(row[0]);
    for (size_t c = 1; c < classes; ++c) {
      const int32_t k = total_order_key(row[c]);
      if (k >= best_key) {  // the highest index wins among equal values
        best_key = k;
        best = c;
      }
    }
    // Class 0 adds no text, and a class repeated in the next step counts once: 5, 5, 0, 5 gives
    // entry 5 twice. Only the steps that add text enter the score.
    if (best != 0 && best != previous) {
      line.text += dictionary[best];
      sum += round5(row[best]);
      ++count;
    }
    // Set for class 0 as well, which is what lets a doubled character through.
    previous = best;
  }
  line.score = count > 0 ? round5(sum / static_cast<float>(count)) : 0.0f;
  return line;
}

bool has_visible_character(const std::string& text) {
  size_t i = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  while (i < n) {
    char32_t c = s[i];
    size_t len = 1;
    if (c >= 0xF0)
      len = 4, c &= 0x07;
    else if (c >= 0xE0)
      len = 3, c &= 0x0F;
    else if (c >= 0xC0)
      len = 2, c &= 0x1F;
    // Stops at the end of the text, so a sequence cut short is not read past its last byte.
    for (size_t k = 1; k < len && i + k < n; ++k) c = (c << 6) | (s[i + k] & 0x3F);
    if (!is_unicode_space(c)) return true;
    i += len;
  }
  return false;
}

bool keep_line(const DecodedLine& line) { return line.score >= kMinLineScore && has_visible_character(line.text); }

bool better_reading(const DecodedLine& a, const DecodedLine& b) {
  const bool ka = keep_line(a), kb = keep_line(b);
  // Being kept outranks the score: a line of spaces at 0.9 loses to a kept line with less. Equal
  // scores give false, which favours b.
  if (ka != kb) return ka;
  return a.score > b.score;
}

}  // namespace calverond::ocr
