#include "ocr_rapid/recognize.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "ocr_geometry/crop.h"
#include "ocr_geometry/decode.h"
#include "ocr_geometry/detect.h"
#include "ocr_geometry/ocr_text.h"

namespace calverond::ocr {

Status validate_ocr_image(uint64_t width, uint64_t height, uint64_t byte_count) {
  uint64_t pixels = 0;
  if (width == 0 || height == 0) return fail(kOcrFailureText);
  if (__builtin_mul_overflow(width, height, &pixels) || pixels > kMaxOcrPixels) return fail(kOcrFailureText);
  if (byte_count != pixels && byte_count != 3 * pixels) return fail(kOcrFailureText);
  return ok_status();
}

namespace {

// Batches of up to six crop indexes, in the given order.
std::vector<std::vector<size_t>> batches_of(const std::vector<size_t>& order) {
  std::vector<std::vector<size_t>> out;
  for (size_t i = 0; i < order.size(); i += kBatchSize) {
    out.emplace_back(order.begin() + static_cast<std::ptrdiff_t>(i),
                     order.begin() + static_cast<std::ptrdiff_t>(std::min(order.size(), i + kBatchSize)));
  }
  return out;
}

}  // namespace

Result<std::vector<OcrLine>> recognize_image(const Image& page, OcrJob& job, OcrEngineCell& cell) {
  const Error failure = fail(kOcrFailureText);
  if (!validate_ocr_image(page.width, page.height, page.bytes.size())) return failure;
  if (!check_ocr_job(job)) return failure;
  // The engine is built by the first recognition of the process, which can
  // take minutes on a busy PC. The build serves the process, not this page:
  // the page's time does not count it.
  const int builds_before = cell.build_attempts();
  const OcrJob::Clock::time_point asked = OcrJob::Clock::now();
  OcrEngineCell::Lease lease = cell.acquire();
  if (cell.build_attempts() != builds_before) job.started += OcrJob::Clock::now() - asked;
  if (!check_ocr_job(job)) return failure;
  OcrEngine* engine = lease.engine();
  if (engine == nullptr) return failure;
  if (!check_ocr_job(job)) return failure;
  const JobCheck check = [&job] { return check_ocr_job(job); };

  // Detection.
  auto prepared = prepare_page(page);
  if (!prepared) return failure;
  PreparedPage& pp = *prepared;
  const std::array<int64_t, 4> det_shape{1, 3, static_cast<int64_t>(pp.det_height), static_cast<int64_t>(pp.det_width)};
  auto det = engine->run_ocr_session(OcrModel::Detector, std::move(pp.det_input), det_shape, job);
  if (!det) return failure;
  if (det->shape.size() < 2 || det->shape[det->shape.size() - 1] <= 0 || det->shape[det->shape.size() - 2] <= 0) {
    return failure;
  }
  const auto map_w = static_cast<uint64_t>(det->shape[det->shape.size() - 1]);
  const auto map_h = static_cast<uint64_t>(det->shape[det->shape.size() - 2]);
  auto detected = detect_boxes(det->data, map_w, map_h, check);
  if (!detected) return failure;
  det->data = {};

  std::vector<Box> boxes = std::move(*detected);
  boxes_to_padded(boxes, map_w, map_h, pp.width, pp.padded.height);
  boxes = order_boxes(drop_small_quads(std::move(boxes)));
  // A page larger than the detector's working size was reduced for
  // detection, and small print loses most in that reduction: its lines are
  // cut from the page as sent, at their full resolution, instead.
  const bool reduced = pp.width < page.width || pp.height < page.height;
  if (reduced) boxes_to_page(boxes, pp.width, pp.height, pp.pad, page.width, page.height);
  auto cut = cut_crops(reduced ? page : pp.padded, boxes, check);
  if (!cut) return failure;
  std::vector<Image> crops = std::move(*cut);
  pp.padded = Image{};
  if (!reduced) boxes_to_page(boxes, pp.width, pp.height, pp.pad, page.width, page.height);

  std::vector<size_t> all(crops.size());
  std::iota(all.begin(), all.end(), 0);
  const auto batches = batches_of(sort_crops_by_ratio(all, crops));

  // Orientation. The classifier judges a long line from a slab squeezed to
  // 192 pixels, so its answer for such a line can flip with a pixel of the
  // box's height. The page's direction is what most of its crops say: a crop
  // the classifier sets against it is read both ways and keeps the better
  // reading (so a line truly turned on an otherwise upright page, a stamp or
  // a label, still reads), and every other crop is read once.
  std::vector<uint8_t> turned(crops.size(), 0);
  size_t turned_count = 0;
  for (const auto& batch : batches) {
    if (!check()) return failure;
    const auto n = static_cast<int64_t>(batch.size());
    auto out = engine->run_ocr_session(OcrModel::Classifier, cls_batch_input(batch, crops),
                                       {n, 3, 48, static_cast<int64_t>(kClsWidth)}, job);
    if (!out) return failure;
    if (out->shape != std::vector<int64_t>{n, 2} || out->data.size() != batch.size() * 2) return failure;
    for (size_t k = 0; k < batch.size(); ++k) {
      if (upside_down(out->data[2 * k], out->data[2 * k + 1])) {
        turn_180(crops[batch[k]]);
        turned[batch[k]] = 1;
        ++turned_count;
      }
    }
  }
  const uint8_t page_turned = 2 * turned_count > crops.size() ? 1 : 0;

  // Recognition.
  const std::vector<std::string>& dict = engine->dictionary();
  std::vector<DecodedLine> readings(crops.size());
  // Reads one batch into `readings`; with `keep_better`, a reading replaces
  // the one already held only when it is better, and the crop's direction
  // with it.
  auto read_batch = [&](const std::vector<size_t>& batch, bool keep_better) -> bool {
    if (!check()) return false;
    const uint64_t width = rec_width(max_crop_ratio(batch, crops));
    if (width > kMaxRecWidth || width == 0) return false;
    const auto n = static_cast<int64_t>(batch.size());
    auto out = engine->run_ocr_session(OcrModel::Recogniser, rec_batch_input(batch, crops, width),
                                       {n, 3, 48, static_cast<int64_t>(width)}, job);
    if (!out) return false;
    const auto& shape = out->shape;
    if (shape.size() != 3 || shape[0] != n || shape[2] != static_cast<int64_t>(dict.size()) || shape[1] < 0) {
      return false;
    }
    const auto steps = static_cast<size_t>(shape[1]);
    if (out->data.size() != batch.size() * steps * dict.size()) return false;
    for (size_t k = 0; k < batch.size(); ++k) {
      DecodedLine line = decode_greedy(out->data.data() + k * steps * dict.size(), steps, dict);
      DecodedLine& slot = readings[batch[k]];
      if (!keep_better) {
        slot = std::move(line);
      } else if (better_reading(line, slot)) {
        slot = std::move(line);
        turned[batch[k]] ^= 1;
      }
    }
    return true;
  };
  for (const auto& batch : batches) {
    if (!read_batch(batch, false)) return failure;
  }
  // The crops set against the page read once more the page's way; the
  // reading with the higher score stays (on a tie, the classifier's).
  std::vector<size_t> doubtful;
  for (size_t c = 0; c < crops.size(); ++c) {
    if (turned[c] != page_turned) {
      turn_180(crops[c]);
      doubtful.push_back(c);
    }
  }
  for (const auto& batch : batches_of(doubtful)) {
    if (!read_batch(batch, true)) return failure;
  }

  std::vector<std::optional<OcrLine>> slots(crops.size());
  for (size_t c = 0; c < crops.size(); ++c) {
    DecodedLine& line = readings[c];
    if (!keep_line(line)) continue;
    const Box& b = boxes[c];
    OcrLine ocr{std::move(line.text), line.score, {}};
    // The corners are the text's own: a line read turned by 180° begins at
    // the box's lower right, so its top-left corner is there.
    const int first = turned[c] ? 2 : 0;
    for (int k = 0; k < 4; ++k) ocr.box[k] = {b[(first + k) % 4].x, b[(first + k) % 4].y};
    slots[c] = std::move(ocr);
  }

  if (!check()) return failure;
  std::vector<OcrLine> lines;
  for (auto& s : slots) {
    if (s) lines.push_back(std::move(*s));
  }
  return lines;
}

}  // namespace calverond::ocr
