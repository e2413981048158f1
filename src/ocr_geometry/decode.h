// Crop batching for the direction classifier and the recogniser, and the
// greedy decoding of the recogniser's per-step class probabilities.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ocr_geometry/image.h"

namespace calverond::ocr {

inline constexpr size_t kBatchSize = 6;
inline constexpr uint64_t kClsWidth = 192;
inline constexpr uint64_t kMaxRecWidth = 20'000;
inline constexpr float kTurnProbability = 0.9f;
inline constexpr float kMinLineScore = 0.5f;

// round-to-even(v × 100000) / 100000 in 32-bit floats.
float round5(float v);

// Crop indexes by width / height, ascending and stable.
std::vector<size_t> sort_crops_by_ratio(const std::vector<size_t>& indexes, const std::vector<Image>& crops);

// [n, 3, 48, 192]: one slab per crop of the batch.
std::vector<float> cls_batch_input(const std::vector<size_t>& batch, const std::vector<Image>& crops);

// The largest width / height of the batch, starting from 320 / 48.
float max_crop_ratio(const std::vector<size_t>& batch, const std::vector<Image>& crops);

// Whole part of 48 × the batch's largest ratio.
uint64_t rec_width(float max_ratio);

// [n, 3, 48, width].
std::vector<float> rec_batch_input(const std::vector<size_t>& batch, const std::vector<Image>& crops, uint64_t width);

// True when the classifier's two probabilities say the crop is upside down.
bool upside_down(float p_upright, float p_turned);

// Reverses the order of the pixels (a turn by 180°).
void turn_180(Image& crop);

struct DecodedLine {
  std::string text;
  float score = 0.0f;
};

// Greedy decoding of T steps × classes probabilities over the dictionary
// (index 0 is the blank).
DecodedLine decode_greedy(const float* probs, size_t steps, const std::vector<std::string>& dictionary);

// Whether a decoded line is kept: score at least 0.5 and one character that
// is not Unicode white space.
bool keep_line(const DecodedLine& line);

// Whether reading `a` of a line is better than reading `b` of the same line
// (the line read upright and turned by 180°): a kept reading beats one that
// is dropped; between two of the same kind the higher score wins, and a tie
// keeps `b`.
bool better_reading(const DecodedLine& a, const DecodedLine& b);

// True when the UTF-8 text holds a character that is not Unicode white space.
bool has_visible_character(const std::string& text);

}  // namespace calverond::ocr
