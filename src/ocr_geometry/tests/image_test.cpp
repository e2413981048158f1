/*
 * Checks page sizing, bilinear resizing, channel-major normalisation, crop slabs and whole-page
 * preparation against values worked out by hand. The helper steps are tested first and
 * prepare_page last, on a grey and a colour page. Images carry one or three bytes per pixel, shown
 * only by the length of bytes, so each test must size that vector to match the channels it means.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ocr_geometry/image.h"
#include "ocr_geometry/ocr_text.h"

namespace calverond::ocr {
namespace {

// 2000 / 32 = 62.5 goes to the even 62, giving 1984, while 48 / 32 = 1.5 goes to 2, giving 64.
// 2000.9 also gives 1984, so the fraction is dropped before the division; otherwise 62.53 would
// round up to 63.
TEST(RoundToMultipleOf32, TiesGoToEven) {
  struct Case {
    float in;
    uint64_t out;
  } cases[] = {{2000.0f, 1984}, {2016.0f, 2016}, {15.0f, 0},      {16.0f, 0}, {17.0f, 32},
               {48.0f, 64},     {80.0f, 64},     {2000.9f, 1984}, {0.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(round_to_multiple_of_32(c.in), c.out) << c.in;
}

// For 300 × 30, 22 rows above and below give a height of 74; 300 · 736 / 74 ≈ 2983.8, which rounds
// to 2976 as a multiple of 32.
TEST(PageSizes, WorkedSizes) {
  struct Case {
    uint64_t w, h;
    uint64_t sw, sh, pad, dw, dh;
  } cases[] = {
      {2000, 2000, 2000, 2000, 0, 1984, 1984}, {2001, 2001, 1984, 1984, 0, 1984, 1984},
      {10000, 100, 1984, 32, 232, 2944, 736},  {100, 20, 160, 32, 0, 3680, 736},
      {300, 30, 300, 30, 22, 2976, 736},       {1200, 900, 1200, 900, 0, 1216, 896},
      {2480, 3508, 1408, 1984, 0, 1408, 1984},
  };
  for (const auto& c : cases) {
    auto r = page_sizes(c.w, c.h);
    ASSERT_TRUE(r.ok()) << c.w << "x" << c.h;
    EXPECT_EQ(r->width, c.sw) << c.w << "x" << c.h;
    EXPECT_EQ(r->height, c.sh) << c.w << "x" << c.h;
    EXPECT_EQ(r->pad, c.pad) << c.w << "x" << c.h;
    EXPECT_EQ(r->det_width, c.dw) << c.w << "x" << c.h;
    EXPECT_EQ(r->det_height, c.dh) << c.w << "x" << c.h;
  }
}

// Shrinking the long side to about 2000 leaves the one-pixel width far below 1, so it becomes 0
// and the call must fail rather than return an empty size.
TEST(PageSizes, ScaledSideOfZeroFails) {
  auto r = page_sizes(1, 12'000'000);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), kOcrFailureText);
}

Image grey(uint64_t w, uint64_t h) {
  Image im{w, h, std::vector<uint8_t>(w * h)};
  for (uint64_t i = 0; i < w * h; ++i) im.bytes[i] = static_cast<uint8_t>((i * 37 + i / w * 11) % 256);
  return im;
}

// Grey input comes out as three equal channels, hence the factor 3 in the expected size; RGB input
// must come back byte for byte.
TEST(ResizeBilinear, OwnSizeReproducesPixels) {
  const Image g = grey(17, 9);
  const Image out = resize_bilinear(g, 17, 9);
  ASSERT_EQ(out.bytes.size(), 17u * 9 * 3);
  for (uint64_t i = 0; i < 17 * 9; ++i) {
    EXPECT_EQ(out.bytes[3 * i], g.bytes[i]);
    EXPECT_EQ(out.bytes[3 * i + 1], g.bytes[i]);
    EXPECT_EQ(out.bytes[3 * i + 2], g.bytes[i]);
  }
  Image rgb{5, 4, {}};
  for (int i = 0; i < 60; ++i) rgb.bytes.push_back(static_cast<uint8_t>(i * 4));
  EXPECT_EQ(resize_bilinear(rgb, 5, 4).bytes, rgb.bytes);
}

TEST(ResizeBilinear, HalvesAndDoublesByTheCentreRule) {
  // 4 → 2: sample positions 0.5 and 2.5, the mean of each pixel pair.
  Image row{4, 1, {0, 100, 200, 50}};
  Image half = resize_bilinear(row, 2, 1);
  EXPECT_EQ(half.bytes, (std::vector<uint8_t>{50, 50, 50, 125, 125, 125}));
  // 2 → 4: positions −0.25 (clamped to 0), 0.25, 0.75, 1.25 (clamped to 1).
  Image two{2, 1, {0, 200}};
  Image dbl = resize_bilinear(two, 4, 1);
  EXPECT_EQ(dbl.bytes, (std::vector<uint8_t>{0, 0, 0, 50, 50, 50, 150, 150, 150, 200, 200, 200}));
  EXPECT_TRUE(resize_bilinear(two, 0, 3).bytes.empty());
}

// Both red values come first, then both greens, then both blues. Each byte v becomes v / 127.5 −
// 1, so 0 maps to −1 and 255 to 1.
TEST(NormalizeChw, ChannelMajorAndScaled) {
  Image rgb{2, 1, {0, 255, 128, 10, 20, 30}};
  const std::vector<float> t = normalize_chw(rgb);
  ASSERT_EQ(t.size(), 6u);
  EXPECT_FLOAT_EQ(t[0], -1.0f);
  EXPECT_FLOAT_EQ(t[1], 10 / 127.5f - 1);
  EXPECT_FLOAT_EQ(t[2], 1.0f);
  EXPECT_FLOAT_EQ(t[3], 20 / 127.5f - 1);
  EXPECT_FLOAT_EQ(t[4], 128 / 127.5f - 1);
  EXPECT_FLOAT_EQ(t[5], 30 / 127.5f - 1);
}

// At height 48 the crop is 10 · 48 / 50 = 9.6 wide, which takes 10 columns. The slab starts at 7
// to prove that the rest is really written, and with 0, not the −1 of black.
TEST(CropSlab, NarrowCropLeavesZerosRight) {
  Image crop{10, 50, std::vector<uint8_t>(10 * 50 * 3, 255)};
  std::vector<float> slab(3 * 48 * 192, 7.0f);
  crop_slab(crop, 192, slab.data());
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 48; ++r) {
      const float* row = slab.data() + (c * 48 + r) * 192;
      for (int x = 0; x < 10; ++x) EXPECT_FLOAT_EQ(row[x], 1.0f);
      for (int x = 10; x < 192; ++x) ASSERT_EQ(row[x], 0.0f);
    }
  }
}

// Scaled to height 48 the crop would be 960 wide; it is squeezed into 192, so no zero column
// remains.
TEST(CropSlab, WideCropIsLimitedToTheSlab) {
  Image crop{400, 20, std::vector<uint8_t>(400 * 20 * 3, 0)};
  std::vector<float> slab(3 * 48 * 192, 7.0f);
  crop_slab(crop, 192, slab.data());
  for (float v : slab) ASSERT_EQ(v, -1.0f);
}

TEST(PreparePage, PadsShortPagesWithBlackRows) {
  Image page{300, 30, std::vector<uint8_t>(300 * 30, 255)};
  auto r = prepare_page(page);
  ASSERT_TRUE(r.ok());
  const PreparedPage& p = *r;
  ASSERT_EQ(p.padded.width, 300u);
  ASSERT_EQ(p.padded.height, 74u);
  for (uint64_t y = 0; y < 74; ++y) {
    const uint8_t expect = (y >= 22 && y < 52) ? 255 : 0;
    for (uint64_t x = 0; x < 300 * 3; ++x) ASSERT_EQ(p.padded.bytes[y * 900 + x], expect) << y;
  }
  EXPECT_EQ(p.det_input.size(), 3u * 2976 * 736);
}

// On a pure red page the first plane is 1 and the other two are −1; swapped channels would move
// the 1.
TEST(PreparePage, ColourPageKeepsChannelOrder) {
  Image page{40, 40, {}};
  for (int i = 0; i < 1600; ++i) page.bytes.insert(page.bytes.end(), {255, 0, 0});
  auto r = prepare_page(page);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->det_width, 736u);
  const size_t plane = 736 * 736;
  EXPECT_FLOAT_EQ(r->det_input[0], 1.0f);
  EXPECT_FLOAT_EQ(r->det_input[plane], -1.0f);
  EXPECT_FLOAT_EQ(r->det_input[2 * plane + plane - 1], -1.0f);
}

}  // namespace
}  // namespace calverond::ocr
