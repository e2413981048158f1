/*
 * Finds text-line boxes in the detector's probability map and puts them into reading order.
 * detect_boxes floods the thresholded map into regions, wraps each examined one in a convex hull
 * and a minimum-area rectangle, scores the rectangle against the map and grows it. The other
 * public functions work on the resulting list: boxes_to_padded takes its map coordinates to
 * padded-image coordinates, and boxes_to_page expects the latter. Edge lengths and reading order
 * rest on the corner order set by order_corners.
 */
#include "ocr_geometry/detect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ocr_geometry/ocr_text.h"

namespace calverond::ocr {

namespace {

// Measured in map pixels before growth; a side of exactly 3 passes.
constexpr float kMinRectSide = 3.0f;
constexpr float kMinBoxScore = 0.5f;
constexpr float kGrowth = 1.6f;
constexpr float kMinGrownSide = 5.0f;
// Compared with a cross product, which is edge length times distance: on an edge 100 long it
// allows 0.00001 of a pixel.
constexpr float kInsideTolerance = 0.001f;
// Unlike kMinRectSide, an edge of exactly 3 is dropped.
constexpr float kMinQuadEdge = 3.0f;
constexpr uint64_t kRowsPerCheck = 32;
constexpr uint64_t kPixelsPerCheck = 8192;

float dist(Point a, Point b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Twice the signed area of the triangle o, a, b: (0,0), (1,0), (0,1) gives +1. Zero means the
// points lie on one line; swapping a and b flips the sign.
float cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Andrew's monotone chain over points sorted by x then y; collinear points
// are not kept.
std::vector<Point> convex_hull(const std::vector<Point>& pts) {
  std::vector<Point> hull;
  hull.reserve(pts.size() + 1);
  for (const Point& q : pts) {
    while (hull.size() >= 2 && cross(hull[hull.size() - 2], hull.back(), q) <= 0.0f) hull.pop_back();
    hull.push_back(q);
  }
  // The way back may pop its own points, but not the point that ends the first chain, where the
  // two chains meet.
  const size_t lower = hull.size() + 1;
  // Starts at the second-to-last point, since the last already ends the first chain; with fewer
  // than two points the loop does not run.
  for (size_t i = pts.size() >= 2 ? pts.size() - 1 : 0; i-- > 0;) {
    const Point& q = pts[i];
    while (hull.size() >= lower && cross(hull[hull.size() - 2], hull.back(), q) <= 0.0f) hull.pop_back();
    hull.push_back(q);
  }
  // The way back ends on the first point again, so the repeat goes. A single point thus gives an
  // empty hull, and a straight line gives two points.
  if (!hull.empty()) hull.pop_back();
  return hull;
}

// Smallest-area enclosing rectangle with one side on a hull edge.
std::array<Point, 4> min_area_rect(const std::vector<Point>& hull) {
  float best = std::numeric_limits<float>::infinity();
  std::array<Point, 4> rect{};
  bool have = false;
  const size_t m = hull.size();
  for (size_t j = 0; j < m; ++j) {
    const Point p = hull[j], q = hull[(j + 1) % m];
    const float len = dist(p, q);
    // Neighbouring hull points must differ, or len is zero and the direction is NaN; detect_boxes
    // removes duplicates before it builds the hull.
    const float ux = (q.x - p.x) / len, uy = (q.y - p.y) / len;
    const float nx = -uy, ny = ux;
    float amin = std::numeric_limits<float>::infinity(), amax = -amin, bmin = amin, bmax = -amin;
    for (const Point& h : hull) {
      // Position of the hull point along the edge and across it; the extremes give the rectangle
      // in the edge's own axes.
      const float a = h.x * ux + h.y * uy;
      const float b = h.x * nx + h.y * ny;
      amin = std::min(amin, a);
      amax = std::max(amax, a);
      bmin = std::min(bmin, b);
      bmax = std::max(bmax, b);
    }
    const float area = (amax - amin) * (bmax - bmin);
    // The strict comparison keeps the earliest edge when areas tie.
    if (!have || area < best) {
      have = true;
      best = area;
      const float ab[4][2] = {{amin, bmin}, {amax, bmin}, {amax, bmax}, {amin, bmax}};
      for (int k = 0; k < 4; ++k) {
        const float a = ab[k][0], b = ab[k][1];
        // Back to map axes: a times (ux, uy) plus b times (-uy, ux).
        rect[k] = Point{a * ux - b * uy, a * uy + b * ux};
      }
    }
  }
  return rect;
}

// Sorting by x puts the left pair in c[0], c[1] and the right pair in c[2], c[3]; within a pair
// the smaller y becomes the top corner.
Box order_corners(std::array<Point, 4> c) {
  std::stable_sort(c.begin(), c.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  Box box;
  if (c[1].y < c[0].y) {
    box[0] = c[1];
    box[3] = c[0];
  } else {
    box[0] = c[0];
    box[3] = c[1];
  }
  if (c[3].y < c[2].y) {
    box[1] = c[3];
    box[2] = c[2];
  } else {
    box[1] = c[2];
    box[2] = c[3];
  }
  return box;
}

// Mean probability over the whole pixel positions inside the box (edges
// included within the tolerance); NaN when no position counts.
float box_score(const Box& b, const std::vector<float>& map, uint64_t width, uint64_t height) {
  float xmin = b[0].x, xmax = b[0].x, ymin = b[0].y, ymax = b[0].y;
  for (const Point& p : b) {
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  const double x0 = std::max(0.0, static_cast<double>(std::floor(xmin)));
  const double x1 = std::min(static_cast<double>(width - 1), static_cast<double>(std::ceil(xmax)));
  const double y0 = std::max(0.0, static_cast<double>(std::floor(ymin)));
  const double y1 = std::min(static_cast<double>(height - 1), static_cast<double>(std::ceil(ymax)));
  // Past this test x1 and y1 are at least 0, so the unsigned casts below are valid.
  if (!(x0 <= x1) || !(y0 <= y1)) return std::numeric_limits<float>::quiet_NaN();
  Point start[4], dir[4];
  for (int k = 0; k < 4; ++k) {
    start[k] = b[k];
    const Point& end = b[(k + 1) % 4];
    dir[k] = Point{end.x - b[k].x, end.y - b[k].y};
  }
  float sum = 0.0f;
  uint64_t count = 0;
  const auto xa = static_cast<uint64_t>(x0), xb = static_cast<uint64_t>(x1);
  const auto ya = static_cast<uint64_t>(y0), yb = static_cast<uint64_t>(y1);
  for (uint64_t y = ya; y <= yb; ++y) {
    const float fy = static_cast<float>(y);
    const float* row = map.data() + y * width;
    for (uint64_t x = xa; x <= xb; ++x) {
      const float fx = static_cast<float>(x);
      // A position is inside when it lies on the same side of the four edges; tracking both signs
      // makes the test work for either direction of the corners.
      bool all_ge = true, all_le = true;
      for (int k = 0; k < 4; ++k) {
        const float cr = dir[k].x * (fy - start[k].y) - dir[k].y * (fx - start[k].x);
        all_ge = all_ge && cr >= -kInsideTolerance;
        all_le = all_le && cr <= kInsideTolerance;
      }
      if (all_ge || all_le) {
        sum += row[x];
        ++count;
      }
    }
  }
  if (count == 0) return std::numeric_limits<float>::quiet_NaN();
  return sum / static_cast<float>(count);
}

}  // namespace

Result<std::vector<Box>> detect_boxes(const std::vector<float>& map, uint64_t width, uint64_t height,
                                      const JobCheck& check) {
  // box_score computes width - 1 and height - 1 unsigned, which would wrap on zero.
  if (width == 0 || height == 0) return fail(kOcrFailureText);
  uint64_t n = 0;
  if (__builtin_mul_overflow(width, height, &n) || map.size() != n) return fail(kOcrFailureText);

  // Mask with the 2 × 2 growth toward the lower right: a pixel is set when it
  // or its left, upper or upper-left neighbour is above the threshold.
  std::vector<uint8_t> mask(n, 0);
  std::vector<uint8_t> above(width, 0), prev(width, 0);
  for (uint64_t y = 0; y < height; ++y) {
    if (y % kRowsPerCheck == 0 && !check()) return fail(kOcrFailureText);
    const float* row = map.data() + y * width;
    for (uint64_t x = 0; x < width; ++x) above[x] = row[x] > kBinaryThreshold ? 1 : 0;
    uint8_t* m = mask.data() + y * width;
    for (uint64_t x = 0; x < width; ++x) {
      uint8_t v = above[x] | prev[x];
      if (x > 0) v |= above[x - 1] | prev[x - 1];
      m[x] = v;
    }
    // prev now holds this row; the old contents of above are overwritten in full by the next row.
    std::swap(above, prev);
  }

  // Regions, with only their boundary pixels kept.
  std::vector<std::vector<Point>> regions;
  std::vector<uint8_t> visited(n, 0);
  std::vector<uint64_t> stack;
  const auto iw = static_cast<int64_t>(width), ih = static_cast<int64_t>(height);
  for (uint64_t start = 0; start < n; ++start) {
    if (!mask[start] || visited[start]) continue;
    if (!check()) return fail(kOcrFailureText);
    // Marked when pushed, not when popped, so a pixel enters the stack at most once.
    visited[start] = 1;
    stack.clear();
    stack.push_back(start);
    std::vector<Point> boundary;
    uint64_t taken = 0;
    while (!stack.empty()) {
      const uint64_t p = stack.back();
      stack.pop_back();
      // Signed, because a neighbour's coordinate can be -1.
      const auto px = static_cast<int64_t>(p % width), py = static_cast<int64_t>(p / width);
      bool edge = false;
      // Pixels that touch only at a corner belong to the same region.
      for (int64_t dy = -1; dy <= 1; ++dy) {
        for (int64_t dx = -1; dx <= 1; ++dx) {
          if (dx == 0 && dy == 0) continue;
          const int64_t qx = px + dx, qy = py + dy;
          // Beyond the map counts as background, so a region touching the border keeps its outline
          // there.
          if (qx < 0 || qy < 0 || qx >= iw || qy >= ih) {
            edge = true;
            continue;
          }
          const auto q = static_cast<uint64_t>(qy * iw + qx);
          if (!mask[q]) {
            edge = true;
          } else if (!visited[q]) {
            visited[q] = 1;
            stack.push_back(q);
          }
        }
      }
      // A pixel with eight set neighbours lies inside its region's hull and cannot be a corner of
      // it, so leaving it out does not change the rectangle.
      if (edge) boundary.push_back(Point{static_cast<float>(px), static_cast<float>(py)});
      // One region can cover the whole map, so the job is polled inside the fill too.
      if (++taken % kPixelsPerCheck == 0 && !check()) return fail(kOcrFailureText);
    }
    regions.push_back(std::move(boundary));
  }

  std::vector<Box> boxes;
  const size_t examined = std::min(regions.size(), kMaxRegions);
  for (size_t k = 0; k < examined; ++k) {
    // Regions are found in row order and taken from the end: of 1200, indexes 1199 down to 200 are
    // examined. Those skipped below still count toward the limit.
    std::vector<Point>& pts = regions[regions.size() - 1 - k];
    if (!check()) return fail(kOcrFailureText);
    // convex_hull relies on this order, and std::unique needs equal points side by side.
    std::stable_sort(pts.begin(), pts.end(),
                     [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(
        std::unique(pts.begin(), pts.end(), [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }),
        pts.end());
    const std::vector<Point> hull = convex_hull(pts);
    // A point or a straight line encloses no area.
    if (hull.size() < 3) continue;
    const Box b = order_corners(min_area_rect(hull));
    const float w = dist(b[0], b[1]);
    const float h = dist(b[0], b[3]);
    // Sides run between pixel positions, so an upright region needs 4 mask columns and 4 rows to
    // reach 3. This also keeps zero out of the divisions by w and h below.
    if (std::min(w, h) < kMinRectSide) continue;
    const float score = box_score(b, map, width, height);
    // NaN compares false with the threshold, so it needs its own test.
    if (std::isnan(score) || score < kMinBoxScore) continue;

    // Area times 1.6 over the perimeter: a 100 × 20 box gives 3200 / 240 = 13.33 and grows to
    // about 126.67 × 46.67.
    const float d = w * h * kGrowth / (2.0f * (w + h));
    const Point e1{(b[1].x - b[0].x) / w, (b[1].y - b[0].y) / w};
    const Point e2{(b[3].x - b[0].x) / h, (b[3].y - b[0].y) / h};
    Box g;
    // e1 points along the top edge and e2 down the left one; each corner moves outward by d along
    // both, so the shape stays a rectangle.
    g[0] = Point{b[0].x - d * e1.x - d * e2.x, b[0].y - d * e1.y - d * e2.y};
    g[1] = Point{b[1].x + d * e1.x - d * e2.x, b[1].y + d * e1.y - d * e2.y};
    g[2] = Point{b[2].x + d * e1.x + d * e2.x, b[2].y + d * e1.y + d * e2.y};
    g[3] = Point{b[3].x - d * e1.x + d * e2.x, b[3].y - d * e1.y + d * e2.y};
    if (std::min(dist(g[0], g[1]), dist(g[0], g[3])) < kMinGrownSide) continue;
    for (Point& p : g) {
      // The upper limit is width itself, not width - 1: corners are edge positions here, and
      // boxes_to_padded later pulls them onto the last pixel.
      p.x = std::clamp(std::nearbyint(p.x), 0.0f, static_cast<float>(width));
      p.y = std::clamp(std::nearbyint(p.y), 0.0f, static_cast<float>(height));
    }
    boxes.push_back(g);
  }
  return boxes;
}

void boxes_to_padded(std::vector<Box>& boxes, uint64_t map_width, uint64_t map_height, uint64_t width,
                     uint64_t padded_height) {
  const float mw = static_cast<float>(map_width), mh = static_cast<float>(map_height);
  const float w = static_cast<float>(width), h = static_cast<float>(padded_height);
  for (Box& b : boxes) {
    for (Point& p : b) {
      // From a map 736 wide to an image 1472 wide, x = 100 becomes 200, while x = 736 becomes 1472
      // and is clamped to 1471.
      p.x = std::min(w - 1.0f, std::max(0.0f, std::nearbyint(p.x / mw * w)));
      p.y = std::min(h - 1.0f, std::max(0.0f, std::nearbyint(p.y / mh * h)));
    }
  }
}

std::vector<Box> drop_small_quads(std::vector<Box> boxes) {
  std::vector<Box> kept;
  kept.reserve(boxes.size());
  for (const Box& b : boxes) {
    if (dist(b[0], b[1]) > kMinQuadEdge && dist(b[0], b[3]) > kMinQuadEdge) kept.push_back(b);
  }
  return kept;
}

std::vector<Box> order_boxes(std::vector<Box> boxes) {
  std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a[0].y < b[0].y; });
  // Row breaks are decided on the order by y, before any row is re-sorted.
  std::vector<size_t> starts{0};
  for (size_t i = 1; i < boxes.size(); ++i) {
    // Compared with the previous box, not with the row's first, so a row can drift: y values 0, 8,
    // 16, 26 give the rows {0, 8, 16} and {26}.
    if (boxes[i][0].y - boxes[i - 1][0].y >= kRowGap) starts.push_back(i);
  }
  // Closes the last row. With no boxes, starts is {0, 0} and the loop sorts one empty range.
  starts.push_back(boxes.size());
  for (size_t r = 0; r + 1 < starts.size(); ++r) {
    std::stable_sort(boxes.begin() + static_cast<std::ptrdiff_t>(starts[r]),
                     boxes.begin() + static_cast<std::ptrdiff_t>(starts[r + 1]),
                     [](const Box& a, const Box& b) { return a[0].x < b[0].x; });
  }
  return boxes;
}

void boxes_to_page(std::vector<Box>& boxes, uint64_t scaled_width, uint64_t scaled_height, uint64_t pad,
                   uint64_t page_width, uint64_t page_height) {
  const float w = static_cast<float>(scaled_width), h = static_cast<float>(scaled_height);
  const float w0 = static_cast<float>(page_width), h0 = static_cast<float>(page_height);
  const float fpad = static_cast<float>(pad);
  for (Box& b : boxes) {
    for (Point& p : b) {
      p.x = std::min(w0, std::max(0.0f, p.x * w0 / w));
      // The padding is removed before scaling, so scaled_height must be the height without it.
      // With pad 90, scaled height 320 and page height 640, y = 250 becomes 320, and y = 40,
      // inside the upper padding, is clamped to 0.
      p.y = std::min(h0, std::max(0.0f, (p.y - fpad) * h0 / h));
    }
  }
}

}  // namespace calverond::ocr
