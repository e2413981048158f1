/*
 * Turns text-line boxes into upright three-channel images. cut_crop measures a box, gets from
 * solve_perspective the mapping from crop pixels to source positions, and blends the 4 × 4 source
 * pixels around each position. Going from the crop back to the source gives every crop pixel a
 * value, with no holes. Tall crops are laid on their side at the end, and cut_crops repeats the
 * work for a list until the job check stops it.
 */
#include "ocr_geometry/crop.h"

#include <algorithm>
#include <cmath>

#include "ocr_geometry/ocr_text.h"

namespace calverond::ocr {

namespace {

// A pivot below this counts as zero, as happens with a box whose four corners are one point.
constexpr double kSingularPivot = 1e-8;
// Height over width at which a crop is turned: 30 × 45 gives 1.5 and is turned, 30 × 44 is not.
constexpr float kTurnRatio = 1.5f;

float dist(Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Bicubic kernel with coefficient −0.75.
inline float cubic(float t) {
  // The weight is 1 at distance 0 and 0 at 1, so a position exactly on a pixel returns that pixel.
  // Halfway between two, the four weights are −0.09375, 0.59375, 0.59375 and −0.09375, which add
  // up to 1.
  if (t <= 1.0f) return 1.25f * t * t * t - 2.25f * t * t + 1.0f;
  if (t < 2.0f) return -0.75f * t * t * t + 3.75f * t * t - 6.0f * t + 3.0f;
  return 0.0f;
}

}  // namespace

Perspective solve_perspective(const Box& box, uint32_t cw, uint32_t ch) {
  const double src[4][2] = {{0, 0},
                            {static_cast<double>(cw), 0},
                            {static_cast<double>(cw), static_cast<double>(ch)},
                            {0, static_cast<double>(ch)}};
  // Each corner gives two rows. Multiplying by the denominator makes them linear: A·x + B·y + C −
  // x·X·G − y·X·H = X, with the right-hand side in column 8.
  double m[8][9] = {};
  for (int i = 0; i < 4; ++i) {
    const double x = src[i][0], y = src[i][1];
    const double X = box[i].x, Y = box[i].y;
    double* rx = m[2 * i];
    double* ry = m[2 * i + 1];
    rx[0] = x, rx[1] = y, rx[2] = 1, rx[6] = -x * X, rx[7] = -y * X, rx[8] = X;
    ry[3] = x, ry[4] = y, ry[5] = 1, ry[6] = -x * Y, ry[7] = -y * Y, ry[8] = Y;
  }
  const Perspective shift{1, 0, box[0].x, 0, 1, box[0].y, 0, 0};
  for (int col = 0; col < 8; ++col) {
    int pivot = col;
    for (int r = col; r < 8; ++r) {
      // On equal magnitudes the later row wins.
      if (std::fabs(m[r][col]) >= std::fabs(m[pivot][col])) pivot = r;
    }
    if (std::fabs(m[pivot][col]) < kSingularPivot) return shift;
    if (pivot != col) std::swap(m[pivot], m[col]);
    const double inv = 1.0 / m[col][col];
    for (int k = col; k < 9; ++k) m[col][k] *= inv;
    // Clears the column above the pivot as well as below, so column 8 ends up holding the solution
    // without back substitution.
    for (int r = 0; r < 8; ++r) {
      if (r == col || m[r][col] == 0.0) continue;
      const double f = m[r][col];
      for (int k = col; k < 9; ++k) m[r][k] -= f * m[col][k];
    }
  }
  Perspective p;
  for (int i = 0; i < 8; ++i) p[i] = m[i][8];
  return p;
}

Image cut_crop(const Image& src, const Box& box) {
  // The longer of two opposite sides counts, cut to whole pixels: 100.7 and 99.2 give 100. The
  // minimum of 1 keeps a collapsed box from giving an empty image.
  const float fw = std::max(dist(box[0], box[1]), dist(box[3], box[2]));
  const float fh = std::max(dist(box[0], box[3]), dist(box[1], box[2]));
  const uint32_t cw = std::max<uint32_t>(1, static_cast<uint32_t>(fw));
  const uint32_t ch = std::max<uint32_t>(1, static_cast<uint32_t>(fh));
  const Perspective t = solve_perspective(box, cw, ch);

  Image crop;
  crop.width = cw;
  crop.height = ch;
  crop.bytes.resize(static_cast<size_t>(cw) * ch * 3);
  const auto sw = static_cast<int64_t>(src.width), sh = static_cast<int64_t>(src.height);
  const uint8_t* s = src.bytes.data();
  // A grey source gives its one byte to all three channels of the crop.
  const bool grey = src.bytes.size() == static_cast<size_t>(sw) * static_cast<size_t>(sh);
  for (uint32_t y = 0; y < ch; ++y) {
    for (uint32_t x = 0; x < cw; ++x) {
      const double dx = x, dy = y;
      const double den = t[6] * dx + t[7] * dy + 1.0;
      const double X = (t[0] * dx + t[1] * dy + t[2]) / den;
      const double Y = (t[3] * dx + t[4] * dy + t[5]) / den;
      // A cast would be wrong left of or above the image: −0.25 must give pixel −1 and fraction
      // 0.75, not 0 and −0.25.
      const double flx = std::floor(X), fly = std::floor(Y);
      const auto fx = static_cast<float>(X - flx), fy = static_cast<float>(Y - fly);
      const auto bx = static_cast<int64_t>(flx), by = static_cast<int64_t>(fly);
      float wx[4], wy[4];
      int64_t cols[4], rows[4];
      // The window covers offsets −1 to 2. Clamping repeats the border pixel, so bx = 0 reads
      // columns 0, 0, 1, 2; the source needs at least one pixel.
      for (int k = 0; k < 4; ++k) {
        wx[k] = cubic(std::fabs(fx - static_cast<float>(k - 1)));
        wy[k] = cubic(std::fabs(fy - static_cast<float>(k - 1)));
        cols[k] = std::clamp<int64_t>(bx + k - 1, 0, sw - 1);
        rows[k] = std::clamp<int64_t>(by + k - 1, 0, sh - 1);
      }
      float acc[3] = {0, 0, 0};
      if (grey) {
        for (int r = 0; r < 4; ++r) {
          const uint8_t* row = s + rows[r] * sw;
          for (int c = 0; c < 4; ++c) acc[0] += static_cast<float>(row[cols[c]]) * wx[c] * wy[r];
        }
        acc[1] = acc[2] = acc[0];
      } else {
        for (int r = 0; r < 4; ++r) {
          const uint8_t* row = s + rows[r] * sw * 3;
          for (int c = 0; c < 4; ++c) {
            const float w = wx[c] * wy[r];
            const uint8_t* p = row + cols[c] * 3;
            acc[0] += static_cast<float>(p[0]) * w;
            acc[1] += static_cast<float>(p[1]) * w;
            acc[2] += static_cast<float>(p[2]) * w;
          }
        }
      }
      uint8_t* out = crop.bytes.data() + (static_cast<size_t>(y) * cw + x) * 3;
      // Negative weights can push a sum outside 0 to 255 at sharp edges, and casting such a value
      // to uint8_t would be undefined.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::round(std::clamp(acc[c], 0.0f, 255.0f)));
    }
  }

  if (static_cast<float>(ch) / static_cast<float>(cw) >= kTurnRatio) {
    Image turned;
    turned.width = ch;
    turned.height = cw;
    turned.bytes.resize(crop.bytes.size());
    for (uint32_t r = 0; r < cw; ++r) {
      for (uint32_t c = 0; c < ch; ++c) {
        // Column cw − 1 − r becomes row r, so the right edge of the crop ends up on top.
        const uint8_t* from = crop.bytes.data() + (static_cast<size_t>(c) * cw + (cw - 1 - r)) * 3;
        uint8_t* to = turned.bytes.data() + (static_cast<size_t>(r) * ch + c) * 3;
        to[0] = from[0], to[1] = from[1], to[2] = from[2];
      }
    }
    return turned;
  }
  return crop;
}

Result<std::vector<Image>> cut_crops(const Image& src, const std::vector<Box>& boxes, const JobCheck& check) {
  std::vector<Image> crops;
  crops.reserve(boxes.size());
  for (const Box& b : boxes) {
    // Stopping drops the crops already cut; the caller gets all of them or the failure text.
    if (!check()) return fail(kOcrFailureText);
    crops.push_back(cut_crop(src, b));
  }
  return crops;
}

}  // namespace calverond::ocr
