/*
 * Brings pages and crops to the sizes and float layout the models take. page_sizes settles the
 * dimensions and refuses unusable ones before prepare_page allocates pixels; prepare_page then
 * scales, pads and normalises the page. crop_slab does the comparable work for one crop. Both
 * resize through resize_bilinear, whose non-empty output has three channels, as the normalising
 * code requires, and both read their floats from one shared table.
 */
#include "ocr_geometry/image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "ocr_geometry/ocr_text.h"

namespace calverond::ocr {

namespace {

// Value table of byte / 127.5 − 1, computed in f32 exactly as the formula.
const std::array<float, 256>& norm_table() {
  // Built once, on the first call; byte 0 maps to -1 and 255 to 1.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<float>(i) / 127.5f - 1.0f;
    return t;
  }();
  return table;
}

bool mul_overflows(uint64_t a, uint64_t b, uint64_t& out) { return __builtin_mul_overflow(a, b, &out); }

// The two source positions blended for one output position; f is the weight of i1, and i0 gets 1 -
// f.
struct Tap {
  uint64_t i0, i1;
  float f;
};

std::vector<Tap> bilinear_taps(uint64_t src, uint64_t dst) {
  std::vector<Tap> taps(dst);
  const float fsrc = static_cast<float>(src);
  const float fdst = static_cast<float>(dst);
  const float last = static_cast<float>(src - 1);
  for (uint64_t i = 0; i < dst; ++i) {
    // Aligns pixel centres: from 4 pixels to 2, output 0 samples at 0.5 × 4 / 2 - 0.5 = 0.5,
    // halfway between pixels 0 and 1. When enlarging, the first positions fall below 0 and the
    // clamp repeats the edge pixel.
    float s = (static_cast<float>(i) + 0.5f) * fsrc / fdst - 0.5f;
    s = std::clamp(s, 0.0f, last);
    const auto i0 = static_cast<uint64_t>(std::floor(s));
    taps[i] = Tap{i0, std::min(i0 + 1, src - 1), s - static_cast<float>(i0)};
  }
  return taps;
}

}  // namespace

uint64_t round_to_multiple_of_32(float v) {
  // Written as a negation so that NaN also gives 0.
  if (!(v > 0.0f)) return 0;
  // Dropping the fraction first matters near ties: 80.9 becomes 80, then 2.5, then 2, giving 64
  // rather than 96. Results can be 0, as for 16, so callers must handle that.
  const auto whole = static_cast<uint64_t>(v);
  const double q = std::nearbyint(static_cast<double>(whole) / 32.0);
  return static_cast<uint64_t>(q) * 32;
}

Image resize_bilinear(const Image& src, uint64_t width, uint64_t height) {
  Image out;
  out.width = width;
  out.height = height;
  // bilinear_taps computes src - 1, which would wrap for an empty source.
  if (width == 0 || height == 0 || src.width == 0 || src.height == 0) {
    out.bytes.clear();
    return out;
  }
  out.bytes.resize(width * height * 3);
  // A grey source has one byte per pixel, which is read for each of the three output channels.
  const uint64_t step = src.grey() ? 1 : 3;
  const std::vector<Tap> xs = bilinear_taps(src.width, width);
  const std::vector<Tap> ys = bilinear_taps(src.height, height);
  const uint8_t* s = src.bytes.data();
  uint8_t* d = out.bytes.data();
  for (uint64_t i = 0; i < height; ++i) {
    const Tap& ty = ys[i];
    const float fy = ty.f;
    const uint8_t* row0 = s + ty.i0 * src.width * step;
    const uint8_t* row1 = s + ty.i1 * src.width * step;
    uint8_t* drow = d + i * width * 3;
    for (uint64_t j = 0; j < width; ++j) {
      const Tap& tx = xs[j];
      const float fx = tx.f;
      // The digits name the row, then the column: w10 belongs to row1 at x0. The four weights add
      // up to 1.
      const float w11 = fx * fy, w10 = (1.0f - fx) * fy, w01 = fx * (1.0f - fy), w00 = (1.0f - fx) * (1.0f - fy);
      const uint64_t x0 = tx.i0 * step, x1 = tx.i1 * step;
      for (uint64_t c = 0; c < 3; ++c) {
        const uint64_t o = step == 1 ? 0 : c;
        const float v = static_cast<float>(row1[x1 + o]) * w11 + static_cast<float>(row1[x0 + o]) * w10 +
                        static_cast<float>(row0[x1 + o]) * w01 + static_cast<float>(row0[x0 + o]) * w00;
        // std::round takes halves away from zero, so 127.5 becomes 128.
        drow[j * 3 + c] = static_cast<uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
      }
    }
  }
  return out;
}

void normalize_chw_into(const Image& rgb, float* out) {
  const auto& t = norm_table();
  // Each channel fills its own plane of n floats. Three bytes are read per pixel, so a grey image
  // must first pass through resize_bilinear.
  const uint64_t n = rgb.width * rgb.height;
  const uint8_t* b = rgb.bytes.data();
  float* p0 = out;
  float* p1 = out + n;
  float* p2 = out + 2 * n;
  for (uint64_t k = 0; k < n; ++k) {
    p0[k] = t[b[3 * k]];
    p1[k] = t[b[3 * k + 1]];
    p2[k] = t[b[3 * k + 2]];
  }
}

std::vector<float> normalize_chw(const Image& rgb) {
  std::vector<float> out(3 * rgb.width * rgb.height);
  normalize_chw_into(rgb, out.data());
  return out;
}

void crop_slab(const Image& crop, uint64_t slab_width, float* out) {
  constexpr uint64_t kH = 48;
  // Cleared before the size test, so an empty crop still leaves a defined block, and the part to
  // the right of a narrow crop stays 0.
  std::fill(out, out + 3 * kH * slab_width, 0.0f);
  if (crop.width == 0 || crop.height == 0 || slab_width == 0) return;
  const float scaled = std::ceil(static_cast<float>(crop.width) * 48.0f / static_cast<float>(crop.height));
  // Compared as floats before the cast. A 100 × 30 crop gets width 160; a 1984 × 4 crop would need
  // 23808 and is squeezed into the slab instead.
  uint64_t e = scaled >= static_cast<float>(slab_width) ? slab_width : static_cast<uint64_t>(scaled);
  e = std::max<uint64_t>(e, 1);
  const Image resized = resize_bilinear(crop, e, kH);
  const auto& t = norm_table();
  for (uint64_t c = 0; c < 3; ++c) {
    for (uint64_t r = 0; r < kH; ++r) {
      float* row = out + (c * kH + r) * slab_width;
      const uint8_t* src = resized.bytes.data() + r * e * 3 + c;
      for (uint64_t x = 0; x < e; ++x) row[x] = t[src[x * 3]];
    }
  }
}

Result<PageSizes> page_sizes(uint64_t width, uint64_t height) {
  uint64_t w = width, h = height;
  const uint64_t longer = std::max(w, h);
  // Pages up to 2000 keep their exact size. A 3000 × 2000 page becomes 1984 × 1344, since 2000 /
  // 32 = 62.5 rounds to the even 62.
  if (longer > 2000) {
    const float r = 2000.0f / static_cast<float>(longer);
    w = round_to_multiple_of_32(static_cast<float>(w) * r);
    h = round_to_multiple_of_32(static_cast<float>(h) * r);
  }
  // A thin page can lose its short side to rounding: 4000 × 20 scales to a height of 10, which
  // becomes 0.
  if (w == 0 || h == 0) return fail(kOcrFailureText);
  const uint64_t shorter = std::min(w, h);
  // A 300 × 20 page is scaled by 1.5 and becomes 448 × 32.
  if (shorter < 30) {
    const float r = 30.0f / static_cast<float>(shorter);
    w = round_to_multiple_of_32(static_cast<float>(w) * r);
    h = round_to_multiple_of_32(static_cast<float>(h) * r);
    if (w == 0 || h == 0) return fail(kOcrFailureText);
  }
  uint64_t area = 0;
  if (mul_overflows(w, h, area) || area > kMaxOcrPixels) return fail(kOcrFailureText);

  uint64_t pad = 0;
  // Flat pages are padded to about a quarter of their width: 448 × 32 has ratio 14, so the target
  // is 2 × 56 = 112 and pad is 40.
  if (h < 31 || static_cast<float>(w) / static_cast<float>(h) > 8.0f) {
    const uint64_t eighth = w / 8;
    const uint64_t target = 2 * (eighth >= 31 ? eighth : 30);
    pad = (target > h ? target - h : h - target) / 2;
  }
  const uint64_t h_pad = h + 2 * pad;

  const float m = static_cast<float>(std::min(w, h_pad));
  // Enlarges until the shorter side is about 736, and does not shrink: 448 × 112 becomes 2944 ×
  // 736.
  const float s = std::max(736.0f / m, 1.0f);
  const uint64_t det_w = std::max<uint64_t>(round_to_multiple_of_32(static_cast<float>(w) * s), 32);
  const uint64_t det_h = std::max<uint64_t>(round_to_multiple_of_32(static_cast<float>(h_pad) * s), 32);
  if (mul_overflows(det_w, det_h, area) || area > kMaxOcrPixels) return fail(kOcrFailureText);
  return PageSizes{w, h, pad, det_w, det_h};
}

Result<PreparedPage> prepare_page(const Image& page) {
  auto sizes = page_sizes(page.width, page.height);
  if (!sizes) return fail(sizes.error());
  const PageSizes& z = *sizes;

  PreparedPage out;
  out.width = z.width;
  out.height = z.height;
  out.pad = z.pad;
  out.det_width = z.det_width;
  out.det_height = z.det_height;

  {
    // The inner scope frees the scaled copy before the detector input is built.
    Image scaled = resize_bilinear(page, z.width, z.height);
    if (z.pad == 0) {
      out.padded = std::move(scaled);
    } else {
      out.padded.width = z.width;
      out.padded.height = z.height + 2 * z.pad;
      out.padded.bytes.assign(out.padded.width * out.padded.height * 3, 0);
      // Skips pad rows of three-byte pixels; the zeros around the copied rows remain black.
      std::memcpy(out.padded.bytes.data() + z.pad * z.width * 3, scaled.bytes.data(), scaled.bytes.size());
    }
  }
  if (z.det_width == out.padded.width && z.det_height == out.padded.height) {
    // Resizing to its own size reproduces an image exactly: skip the copy.
    out.det_input = normalize_chw(out.padded);
  } else {
    out.det_input = normalize_chw(resize_bilinear(out.padded, z.det_width, z.det_height));
  }
  return out;
}

}  // namespace calverond::ocr
