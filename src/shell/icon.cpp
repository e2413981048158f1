#include <array>

#include "shell/context.h"

namespace calverond::shell {
namespace {

// The application's mark, drawn the same as web/public/calverond.svg: a green
// tile with a light sheet whose corner is folded and a green tick on it.
// 32 x 32 RGBA, computed at compile time (no image file to ship or load).
constexpr unsigned kSize = 32;

struct Rgb {
  std::uint8_t r, g, b;
};
constexpr Rgb kTile{0x15, 0x80, 0x3D};   // green-700
constexpr Rgb kSheet{0xF0, 0xFD, 0xF4};  // green-50
constexpr Rgb kFold{0x86, 0xEF, 0xAC};   // green-300

// Squared distance from (px, py) to the segment (ax, ay)-(bx, by).
constexpr double segment_distance2(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return ex * ex + ey * ey;
}

constexpr bool inside_tile(double x, double y) {
  constexpr double r = 7;
  const double cx = x < r ? r : (x > kSize - r ? kSize - r : x);
  const double cy = y < r ? r : (y > kSize - r ? kSize - r : y);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

constexpr std::array<std::uint8_t, kSize * kSize * 4> make_icon() {
  std::array<std::uint8_t, kSize * kSize * 4> px{};
  for (unsigned iy = 0; iy < kSize; ++iy) {
    for (unsigned ix = 0; ix < kSize; ++ix) {
      const double x = ix + 0.5, y = iy + 0.5;
      const unsigned i = (iy * kSize + ix) * 4;
      if (!inside_tile(x, y)) continue;  // transparent corner
      Rgb c = kTile;
      const bool in_sheet = x >= 9 && x <= 24 && y >= 6 && y <= 26 && !(x > 19 && y < 11 && (x - 19) > (y - 6));
      const bool in_fold = x >= 19 && y <= 11 && (x - 19) <= (y - 6);
      if (in_fold)
        c = kFold;
      else if (in_sheet)
        c = kSheet;
      const double w = 1.3 * 1.3;
      if (in_sheet &&
          (segment_distance2(x, y, 12.5, 17.5, 15.5, 20.5) <= w || segment_distance2(x, y, 15.5, 20.5, 21, 14.5) <= w))
        c = kTile;
      px[i] = c.r;
      px[i + 1] = c.g;
      px[i + 2] = c.b;
      px[i + 3] = 0xFF;
    }
  }
  return px;
}
constexpr auto kIcon = make_icon();

}  // namespace

WindowIcon default_window_icon() { return WindowIcon{kIcon.data(), kSize, kSize}; }

}  // namespace calverond::shell
