#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ocr_geometry/detect.h"
#include "ocr_geometry/ocr_text.h"

namespace calverond::ocr {
namespace {

const JobCheck kGo = [] { return true; };

struct Map {
  uint64_t w, h;
  std::vector<float> p;
  Map(uint64_t w_, uint64_t h_) : w(w_), h(h_), p(w_ * h_, 0.0f) {}
  void fill(uint64_t x0, uint64_t y0, uint64_t x1, uint64_t y1, float v = 1.0f) {  // inclusive
    for (uint64_t y = y0; y <= y1; ++y)
      for (uint64_t x = x0; x <= x1; ++x) p[y * w + x] = v;
  }
};

void expect_box(const Box& b, std::array<float, 8> xy) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(b[k].x, xy[2 * k]) << "corner " << k;
    EXPECT_EQ(b[k].y, xy[2 * k + 1]) << "corner " << k;
  }
}

TEST(DetectBoxes, NothingAboveThresholdGivesNoBox) {
  Map m(50, 40);
  for (float& v : m.p) v = 0.3f;  // strictly above is needed
  auto r = detect_boxes(m.p, m.w, m.h, kGo);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->empty());
}

TEST(DetectBoxes, SinglePixelGrowsIntoTooSmallASquare) {
  Map m(20, 20);
  m.p[5 * 20 + 5] = 0.9f;
  auto r = detect_boxes(m.p, m.w, m.h, kGo);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->empty());
}

TEST(DetectBoxes, RectangleIsGrownByTheRatio) {
  // 40 × 10 pixels at (20, 10); the 2 × 2 growth makes the region 41 × 11,
  // the rectangle 40 × 10 from (20, 10) to (60, 20), score 400 / 451, and the
  // growth distance 40·10·1.6 / 100 = 6.4.
  Map m(100, 40);
  m.fill(20, 10, 59, 19);
  auto r = detect_boxes(m.p, m.w, m.h, kGo);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  expect_box((*r)[0], {14, 4, 66, 4, 66, 26, 14, 26});
}

TEST(DetectBoxes, RegionAtTheEdgeIsClampedToTheMapSize) {
  Map m(60, 30);
  m.fill(0, 0, 59, 9);  // touches the top, left and right edges
  auto r = detect_boxes(m.p, m.w, m.h, kGo);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  // Rectangle (0,0)–(59,10); growth 59·10·1.6/138 ≈ 6.84; clamped to 0..60.
  expect_box((*r)[0], {0, 0, 60, 0, 60, 17, 0, 17});
}

TEST(DetectBoxes, LowScoreRegionIsSkipped) {
  Map m(80, 40);
  m.fill(10, 10, 60, 20, 0.45f);
  auto r = detect_boxes(m.p, m.w, m.h, kGo);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->empty());
}

TEST(DetectBoxes, SlantedRectangleKeepsCornerOrder) {
  // A 120 × 16 bar turned by 20° around (100, 80).
  Map m(200, 160);
  const float a = 20.0f * 3.14159265f / 180.0f;
  const float ca = std::cos(a), sa = std::sin(a);
  for (uint64_t y = 0; y < m.h; ++y) {
    for (uint64_t x = 0; x < m.w; ++x) {
      const float dx = static_cast<float>(x) - 100.0f, dy = static_cast<float>(y) - 80.0f;
      const float u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
      if (std::fabs(u) <= 60.0f && std::fabs(v) <= 8.0f) m.p[y * m.w + x] = 1.0f;
    }
  }
  auto r = detect_boxes(m.p, m.w, m.h, kGo);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  const Box& b = (*r)[0];
  auto len = [](Point p, Point q) { return std::hypot(q.x - p.x, q.y - p.y); };
  // Long side along the bar, short side across it, both grown by about 2·d.
  const float d = 120.0f * 16.0f * 1.6f / (2.0f * 136.0f);
  EXPECT_NEAR(len(b[0], b[1]), 120.0f + 2 * d, 4.0f);
  EXPECT_NEAR(len(b[0], b[3]), 16.0f + 2 * d, 4.0f);
  EXPECT_NEAR(std::atan2(b[1].y - b[0].y, b[1].x - b[0].x), a, 0.03f);
  // TL is left of TR and above BL; BR is right of BL.
  EXPECT_LT(b[0].x, b[1].x);
  EXPECT_LT(b[0].y, b[3].y);
  EXPECT_LT(b[3].x, b[2].x);
  EXPECT_LT(b[1].y, b[2].y);
}

TEST(DetectBoxes, MapOfWrongSizeFails) {
  std::vector<float> p(99, 0.0f);
  for (auto [w, h] : {std::pair<uint64_t, uint64_t>{10, 10}, {0, 10}, {10, 0}}) {
    auto r = detect_boxes(p, w, h, kGo);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kOcrFailureText);
  }
}

TEST(DetectBoxes, OnlyTheLastThousandRegionsAreExamined) {
  // 1,001 squares of 6 × 6 on a grid, found top-left first.
  const int cols = 40, rows = 26;  // 1,040 places, the first 1,001 used
  Map m(cols * 12, rows * 12);
  int placed = 0;
  for (int r = 0; r < rows && placed < 1001; ++r)
    for (int c = 0; c < cols && placed < 1001; ++c, ++placed) m.fill(c * 12 + 3, r * 12 + 3, c * 12 + 8, r * 12 + 8);
  auto res = detect_boxes(m.p, m.w, m.h, kGo);
  ASSERT_TRUE(res.ok());
  ASSERT_EQ(res->size(), 1000u);
  // Appended from the last region found back; the very first (top-left) is missing.
  for (const Box& b : *res) EXPECT_FALSE(b[0].x < 6 && b[0].y < 6) << b[0].x << "," << b[0].y;
  EXPECT_GT(res->front()[0].y, res->back()[0].y);
}

TEST(DetectBoxes, ChecksTheJobEvery32RowsAndStopsWhenTold) {
  Map m(10, 65);
  int calls = 0;
  auto r = detect_boxes(m.p, m.w, m.h, [&] {
    ++calls;
    return true;
  });
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(calls, 3);  // rows 0, 32 and 64; no region

  Map t(40, 20);
  t.fill(5, 5, 30, 12);
  int n = 0;
  auto stopped = detect_boxes(t.p, t.w, t.h, [&] { return ++n < 2; });  // refuses at the region
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), kOcrFailureText);
}

Box rect(float x0, float y0, float x1, float y1) { return Box{Point{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(DropSmallQuads, EdgesMustBeLongerThanThree) {
  std::vector<Box> boxes{rect(0, 0, 3, 10), rect(0, 0, 3.1f, 10), rect(0, 0, 10, 3), rect(5, 5, 20, 20)};
  const auto kept = drop_small_quads(boxes);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0][1].x, 3.1f);
  EXPECT_EQ(kept[1][0].x, 5.0f);
}

TEST(OrderBoxes, RowGapAndTies) {
  struct Case {
    const char* name;
    std::vector<Box> in;
    std::vector<float> want_x;  // TL.x of the result in order
  } cases[] = {
      {"9.9 apart share a row", {rect(100, 0, 150, 20), rect(10, 9.9f, 60, 30)}, {10, 100}},
      {"10.0 apart start a new row", {rect(100, 0, 150, 20), rect(10, 10.0f, 60, 30)}, {100, 10}},
      {"drifting by 9 stays one row",
       {rect(50, 36, 60, 50), rect(40, 27, 50, 40), rect(30, 18, 40, 30), rect(20, 9, 30, 20), rect(10, 0, 20, 10)},
       {10, 20, 30, 40, 50}},
      {"two rows sorted by x",
       {rect(80, 40, 90, 50), rect(50, 0, 60, 10), rect(10, 42, 20, 50), rect(5, 3, 15, 12)},
       {5, 50, 10, 80}},
  };
  for (const auto& c : cases) {
    const auto out = order_boxes(c.in);
    ASSERT_EQ(out.size(), c.want_x.size()) << c.name;
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i][0].x, c.want_x[i]) << c.name << " #" << i;
  }
  // Same TL: the order of appending is kept.
  Box a = rect(10, 10, 50, 30), b = rect(10, 10, 80, 30);
  const auto out = order_boxes({a, b});
  EXPECT_EQ(out[0][1].x, 50.0f);
  EXPECT_EQ(out[1][1].x, 80.0f);
}

TEST(BoxConversions, IntoPaddedImageAndBackToThePage) {
  // Map 2976 × 736 of a 300 × 30 page padded by 22 rows to 74.
  std::vector<Box> boxes{rect(0, 0, 2976, 736), rect(992, 220, 1984, 516)};
  boxes_to_padded(boxes, 2976, 736, 300, 74);
  expect_box(boxes[0], {0, 0, 299, 0, 299, 73, 0, 73});
  expect_box(boxes[1], {100, 22, 200, 22, 200, 52, 100, 52});
  boxes_to_page(boxes, 300, 30, 22, 300, 30);
  expect_box(boxes[0], {0, 0, 299, 0, 299, 30, 0, 30});
  expect_box(boxes[1], {100, 0, 200, 0, 200, 30, 100, 30});
  // Scaled pages map back by the ratio and may reach the page's own width.
  std::vector<Box> s{rect(0, 0, 1408, 1984)};
  boxes_to_page(s, 1408, 1984, 0, 2480, 3508);
  expect_box(s[0], {0, 0, 2480, 0, 2480, 3508, 0, 3508});
}

}  // namespace
}  // namespace calverond::ocr
