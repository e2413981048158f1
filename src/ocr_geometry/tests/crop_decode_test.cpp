#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ocr_geometry/crop.h"
#include "ocr_geometry/decode.h"
#include "ocr_geometry/ocr_text.h"

namespace calverond::ocr {
namespace {

Image pattern(uint64_t w, uint64_t h) {
  Image im{w, h, std::vector<uint8_t>(w * h * 3)};
  for (uint64_t y = 0; y < h; ++y)
    for (uint64_t x = 0; x < w; ++x)
      for (uint64_t c = 0; c < 3; ++c)
        im.bytes[(y * w + x) * 3 + c] = static_cast<uint8_t>((x * 7 + y * 13 + c * 50) % 256);
  return im;
}

uint8_t at(const Image& im, uint64_t x, uint64_t y, uint64_t c) { return im.bytes[(y * im.width + x) * 3 + c]; }

Box rect(float x0, float y0, float x1, float y1) { return Box{Point{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(CutCrop, AxisAlignedBoxReproducesThePixels) {
  const Image src = pattern(160, 90);
  const Image crop = cut_crop(src, rect(10, 20, 110, 50));
  ASSERT_EQ(crop.width, 100u);
  ASSERT_EQ(crop.height, 30u);
  for (uint64_t y = 0; y < 30; ++y)
    for (uint64_t x = 0; x < 100; ++x)
      for (uint64_t c = 0; c < 3; ++c) ASSERT_EQ(at(crop, x, y, c), at(src, x + 10, y + 20, c)) << x << "," << y;
}

// Lines of a reduced page are cut from the grey page as sent: the same crop
// as from its three-channel copy, on a slanted box as on a straight one.
TEST(CutCrop, GreySourceCutsLikeItsThreeChannelCopy) {
  const Image colour = pattern(160, 90);
  Image grey{160, 90, std::vector<uint8_t>(160 * 90)};
  Image spread{160, 90, std::vector<uint8_t>(160 * 90 * 3)};
  for (size_t i = 0; i < grey.bytes.size(); ++i) {
    grey.bytes[i] = colour.bytes[i * 3];
    for (size_t c = 0; c < 3; ++c) spread.bytes[i * 3 + c] = grey.bytes[i];
  }
  for (const Box& box : {rect(10, 20, 110, 50), Box{Point{12.5f, 18}, {118, 25.5f}, {115, 60}, {9, 52.25f}}}) {
    const Image a = cut_crop(grey, box);
    const Image b = cut_crop(spread, box);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.bytes, b.bytes);
  }
}

TEST(CutCrop, TallCropsAreTurnedCounterClockwise) {
  const Image src = pattern(80, 80);
  const Image tall = cut_crop(src, rect(5, 5, 25, 35));  // 20 × 30
  ASSERT_EQ(tall.width, 30u);
  ASSERT_EQ(tall.height, 20u);
  // New (r, c) is old (row c, column 19 − r), the old crop being the source from (5, 5).
  for (uint64_t r = 0; r < 20; ++r)
    for (uint64_t c = 0; c < 30; ++c) ASSERT_EQ(at(tall, c, r, 0), at(src, 5 + 19 - r, 5 + c, 0)) << r << "," << c;
  const Image not_tall = cut_crop(src, rect(5, 5, 25, 34));  // 20 × 29
  EXPECT_EQ(not_tall.width, 20u);
  EXPECT_EQ(not_tall.height, 29u);
}

TEST(CutCrop, SingularEquationsGiveAShiftedRectangle) {
  const Image src = pattern(60, 60);
  // All four corners on one point: the equations are singular, the crop is
  // the 1 × 1 rectangle at that point.
  const Box dot{Point{12, 7}, {12, 7}, {12, 7}, {12, 7}};
  const Perspective t = solve_perspective(dot, 1, 1);
  EXPECT_EQ(t, (Perspective{1, 0, 12, 0, 1, 7, 0, 0}));
  const Image one = cut_crop(src, dot);
  ASSERT_EQ(one.width, 1u);
  ASSERT_EQ(one.height, 1u);
  EXPECT_EQ(at(one, 0, 0, 1), at(src, 12, 7, 1));
}

TEST(CutCrop, TapsOutsideTheImageRepeatTheEdge) {
  // A box on the image's border: the bicubic taps reach outside; clamped
  // taps must give the edge pixel itself at whole positions.
  Image src{4, 4, std::vector<uint8_t>(48)};
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) src.bytes[i * 3 + c] = static_cast<uint8_t>(i * 16);
  const Image crop = cut_crop(src, rect(0, 0, 4, 4));
  ASSERT_EQ(crop.width, 4u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(crop.bytes[i * 3], src.bytes[i * 3]) << i;
}

TEST(CutCrop, TapsLeftOfTheImageRepeatItsFirstColumn) {
  // Each row has one value; a box half a pixel left of the image samples at
  // x − 0.5, so the taps reach columns −2 and −1. Repeating column 0 keeps
  // every crop pixel at its row's value; reading past the row start would
  // mix in the row above.
  Image src{6, 5, std::vector<uint8_t>(6 * 5 * 3)};
  for (uint64_t y = 0; y < 5; ++y)
    for (uint64_t x = 0; x < 6; ++x)
      for (uint64_t c = 0; c < 3; ++c) src.bytes[(y * 6 + x) * 3 + c] = static_cast<uint8_t>(40 + 50 * y);
  const Image crop = cut_crop(src, rect(-0.5f, 0, 3.5f, 5));
  ASSERT_EQ(crop.width, 4u);
  ASSERT_EQ(crop.height, 5u);
  for (uint64_t y = 0; y < 5; ++y)
    for (uint64_t x = 0; x < 4; ++x) EXPECT_EQ(at(crop, x, y, 2), 40 + 50 * y) << x << "," << y;
}

TEST(CutCrops, ChecksTheJobBeforeEachCrop) {
  const Image src = pattern(60, 60);
  std::vector<Box> boxes{rect(0, 0, 10, 10), rect(10, 10, 30, 20), rect(5, 5, 15, 15)};
  int calls = 0;
  auto ok = cut_crops(src, boxes, [&] {
    ++calls;
    return true;
  });
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->size(), 3u);
  EXPECT_EQ(calls, 3);
  int n = 0;
  auto stopped = cut_crops(src, boxes, [&] { return ++n < 3; });
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), kOcrFailureText);
}

std::vector<std::string> dictionary(size_t classes) {
  std::vector<std::string> d{""};
  for (size_t i = 1; i + 1 < classes; ++i) d.push_back(std::string(1, static_cast<char>('a' + (i - 1) % 26)));
  d.push_back(" ");
  return d;
}

// Per-step probabilities with `p` on the given class and the rest spread low.
std::vector<float> steps(const std::vector<size_t>& classes, size_t n, float p = 0.9f) {
  std::vector<float> out(classes.size() * n, 0.001f);
  for (size_t t = 0; t < classes.size(); ++t) out[t * n + classes[t]] = p;
  return out;
}

TEST(DecodeGreedy, CollapsesRepeatsButNotAcrossBlanks) {
  const auto dict = dictionary(10);
  const auto probs = steps({0, 5, 5, 0, 5, 7, 7}, 10);
  const DecodedLine line = decode_greedy(probs.data(), 7, dict);
  EXPECT_EQ(line.text, dict[5] + dict[5] + dict[7]);
  EXPECT_FLOAT_EQ(line.score, 0.9f);
}

TEST(DecodeGreedy, TiesGoToTheHighestIndexAndScoresAreRounded) {
  const auto dict = dictionary(6);
  std::vector<float> probs{0.4f, 0.4f, 0.1f,      0.0f, 0.0f, 0.1f,  // blank ties class 1: class 1
                           0.1f, 0.0f, 0.123456f, 0.0f, 0.0f, 0.0f,
                           0.0f, 0.0f, 0.0f,      0.0f, 0.0f, 0.0f};  // all equal: the space (class 5)
  const DecodedLine line = decode_greedy(probs.data(), 3, dict);
  EXPECT_EQ(line.text, dict[1] + dict[2] + " ");
  EXPECT_FLOAT_EQ(line.score, round5((0.4f + 0.12346f + 0.0f) / 3.0f));
  EXPECT_EQ(decode_greedy(probs.data(), 0, dict).score, 0.0f);
}

TEST(KeepLine, ScoreAndVisibleCharacters) {
  struct Case {
    std::string text;
    float score;
    bool keep;
  } cases[] = {
      {" abc ", 0.9f, true}, {"   ", 0.99f, false},  {"\u3000", 0.99f, false}, {"\u3000文", 0.99f, true},
      {"a", 0.5f, true},     {"a", 0.49999f, false}, {"", 1.0f, false},        {"\t\u00A0\u2003", 1.0f, false},
      {"漢字", 0.5f, true},
  };
  for (const auto& c : cases) EXPECT_EQ(keep_line(DecodedLine{c.text, c.score}), c.keep) << c.text << " " << c.score;
}

TEST(Round5, RoundsHalfToEven) {
  EXPECT_FLOAT_EQ(round5(0.123456f), 0.12346f);
  EXPECT_FLOAT_EQ(round5(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(round5(0.999996f), 1.0f);
}

Image blank(uint64_t w, uint64_t h) { return Image{w, h, std::vector<uint8_t>(w * h * 3, 128)}; }

TEST(Batching, RatioOrderAndRecogniserWidth) {
  std::vector<Image> crops{blank(100, 20), blank(30, 30), blank(200, 40), blank(60, 30), blank(1984, 4)};
  const auto order = sort_crops_by_ratio({0, 1, 2, 3, 4}, crops);
  EXPECT_EQ(order, (std::vector<size_t>{1, 3, 0, 2, 4}));  // 1, 2, 5, 5 (stable), 496
  EXPECT_EQ(rec_width(max_crop_ratio({1, 3}, crops)), 320u);
  EXPECT_EQ(rec_width(max_crop_ratio({0, 2}, crops)), 320u);  // ratio 5 is below 320 / 48
  std::vector<Image> wide{blank(700, 48)};
  EXPECT_EQ(rec_width(max_crop_ratio({0}, wide)), 700u);
  const uint64_t too_wide = rec_width(max_crop_ratio({4}, crops));
  EXPECT_EQ(too_wide, 23808u);
  EXPECT_GT(too_wide, kMaxRecWidth);
}

TEST(Batching, TensorsHoldOneSlabPerCrop) {
  std::vector<Image> crops{Image{4, 48, std::vector<uint8_t>(4 * 48 * 3, 255)}, blank(10, 10)};
  const auto cls = cls_batch_input({1, 0}, crops);
  ASSERT_EQ(cls.size(), 2u * 3 * 48 * 192);
  const size_t slab = 3 * 48 * 192;
  EXPECT_FLOAT_EQ(cls[slab + 0], 1.0f);  // second slab = crop 0
  EXPECT_EQ(cls[slab + 4], 0.0f);
  const auto rec = rec_batch_input({0}, crops, 320);
  ASSERT_EQ(rec.size(), 3u * 48 * 320);
  EXPECT_FLOAT_EQ(rec[3], 1.0f);
  EXPECT_EQ(rec[4], 0.0f);
}

TEST(Orientation, TurnOnlyWhenClearlyUpsideDown) {
  EXPECT_TRUE(upside_down(0.05f, 0.95f));
  EXPECT_FALSE(upside_down(0.08f, 0.9f));
  EXPECT_FALSE(upside_down(0.95f, 0.91f));
  Image im{3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  turn_180(im);
  EXPECT_EQ(im.bytes, (std::vector<uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
  Image one{1, 1, {1, 2, 3}};
  turn_180(one);
  EXPECT_EQ(one.bytes, (std::vector<uint8_t>{1, 2, 3}));
}

// A line read upright and turned: the kept reading with the higher score
// wins; a tie keeps the reading already held (the second).
TEST(Orientation, BetterOfTwoReadings) {
  struct Case {
    DecodedLine a, b;
    bool a_better;
  } cases[] = {
      {{"令和6年", 0.99f}, {"セ9L0", 0.62f}, true}, {{"セ9L0", 0.62f}, {"令和6年", 0.99f}, false},
      {{"甲", 0.8f}, {"乙", 0.8f}, false},          {{"甲", 0.5f}, {"   ", 0.9f}, true},  // only the first is kept
      {{"甲", 0.5f}, {"乙", 0.49f}, true},                                                // only the first is kept
      {{"甲", 0.3f}, {"乙", 0.2f}, true},  // neither is kept: the score decides
  };
  for (const auto& c : cases) EXPECT_EQ(better_reading(c.a, c.b), c.a_better) << c.a.text << " / " << c.b.text;
}

}  // namespace
}  // namespace calverond::ocr
