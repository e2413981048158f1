/*
 * Samples fixed pixels of the default window icon, one or more for each part of the drawing, then
 * sweeps the whole bitmap to check that green dominates.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "shell/context.h"

namespace calverond::shell {
namespace {

std::array<std::uint8_t, 4> pixel(const WindowIcon& icon, unsigned x, unsigned y) {
  // Rows are packed with four bytes per pixel, so at width 32 pixel (3, 16) starts at byte (16 *
  // 32 + 3) * 4 = 2060. Nothing checks x and y against the size.
  const std::uint8_t* p = icon.rgba + (y * icon.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(WindowIconTest, IsTheGreenMarkOfTheApplication) {
  const WindowIcon icon = default_window_icon();
  ASSERT_NE(icon.rgba, nullptr);
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  using Px = std::array<std::uint8_t, 4>;
  EXPECT_EQ(pixel(icon, 0, 0)[3], 0) << "rounded corners are transparent";
  EXPECT_EQ(pixel(icon, 3, 16), (Px{0x15, 0x80, 0x3D, 0xFF})) << "the tile";
  EXPECT_EQ(pixel(icon, 11, 8), (Px{0xF0, 0xFD, 0xF4, 0xFF})) << "the sheet";
  EXPECT_EQ(pixel(icon, 20, 10), (Px{0x86, 0xEF, 0xAC, 0xFF})) << "the folded corner";
  EXPECT_EQ(pixel(icon, 23, 7), (Px{0x15, 0x80, 0x3D, 0xFF})) << "the tile shows where the corner is folded away";
  EXPECT_EQ(pixel(icon, 15, 20), (Px{0x15, 0x80, 0x3D, 0xFF})) << "the tick";
  for (unsigned y = 0; y < icon.height; ++y) {
    for (unsigned x = 0; x < icon.width; ++x) {
      const Px p = pixel(icon, x, y);
      // Only fully transparent pixels are skipped; partly transparent ones must still keep to the
      // colour rule.
      if (p[3] == 0) continue;
      EXPECT_GE(p[1], p[2]) << "no blue in the mark at " << x << "," << y;
      EXPECT_GE(p[1], p[0]) << "green leads at " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace calverond::shell
