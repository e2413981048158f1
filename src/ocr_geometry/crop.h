// Upright crops of text-line boxes: a perspective transform maps the crop
// rectangle onto the box and every crop pixel is sampled bicubically.
#pragma once

#include <array>
#include <vector>

#include "common/result.h"
#include "ocr_geometry/detect.h"
#include "ocr_geometry/image.h"
#include "ocr_geometry/job_check.h"

namespace calverond::ocr {

// Coefficients A..H of X = (A·x + B·y + C) / (G·x + H·y + 1),
// Y = (D·x + E·y + F) / (G·x + H·y + 1).
using Perspective = std::array<double, 8>;

// The transform taking (0,0), (cw,0), (cw,ch), (0,ch) to the box's corners; a
// plain shift to the top-left corner when the equations are singular.
Perspective solve_perspective(const Box& box, uint32_t cw, uint32_t ch);

// One crop of a box from a grey or three-channel image, always three-channel
// (turned by 90° counter-clockwise when it is at least 1.5 times taller than
// wide).
Image cut_crop(const Image& src, const Box& box);

// One crop per box in the given order, checking the job before each.
Result<std::vector<Image>> cut_crops(const Image& src, const std::vector<Box>& boxes, const JobCheck& check);

}  // namespace calverond::ocr
