// Text-line boxes from the detector's probability map: connected regions of
// the thresholded map, their convex hulls and minimum-area rectangles grown
// outwards; then the boxes' conversions, sliver drop and reading order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/result.h"
#include "ocr_geometry/job_check.h"

namespace calverond::ocr {

struct Point {
  float x = 0.0f;
  float y = 0.0f;
};

// Corners in the order top-left, top-right, bottom-right, bottom-left.
using Box = std::array<Point, 4>;

inline constexpr float kBinaryThreshold = 0.3f;
inline constexpr size_t kMaxRegions = 1000;
inline constexpr float kRowGap = 10.0f;

// Boxes in map coordinates (whole numbers, x in 0..width, y in 0..height), in
// the order they were appended (the last region found first). Fails when the
// map does not hold width × height values or the job check fails.
Result<std::vector<Box>> detect_boxes(const std::vector<float>& map, uint64_t width, uint64_t height,
                                      const JobCheck& check);

// Map coordinates → padded-image coordinates (rounded, clamped to the last pixel).
void boxes_to_padded(std::vector<Box>& boxes, uint64_t map_width, uint64_t map_height, uint64_t width,
                     uint64_t padded_height);

// Keeps, in order, the boxes whose top and left edges are both longer than 3.
std::vector<Box> drop_small_quads(std::vector<Box> boxes);

// Rows by the top-left corner's y (a gap of 10 or more between neighbours
// starts a new row), each row by the top-left corner's x; both stable.
std::vector<Box> order_boxes(std::vector<Box> boxes);

// Padded-image coordinates → the page as sent (not rounded, clamped to the
// page's width and height).
void boxes_to_page(std::vector<Box>& boxes, uint64_t scaled_width, uint64_t scaled_height, uint64_t pad,
                   uint64_t page_width, uint64_t page_height);

}  // namespace calverond::ocr
