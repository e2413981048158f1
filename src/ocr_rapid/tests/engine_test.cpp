/*
 * Runs the engine and whole recognitions on tiny models and drawn pages, so the expected text,
 * corners and run counts are known beforehand. The recognition tests give an OcrEngineCell a
 * loader, pass it with a page and a new OcrJob to recognize_image, then look at the result and at
 * what the cell kept. A job is aged by moving `started` back, not by waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ocr_geometry/ocr_text.h"
#include "ocr_rapid/engine.h"
#include "ocr_rapid/recognize.h"
#include "tiny_models.h"

namespace calverond::ocr {
namespace {

using testing::tiny_models;

// White page with black bars at the given rectangles (x, y, w, h).
Image page_with_bars(uint64_t w, uint64_t h, const std::vector<std::array<uint64_t, 4>>& bars) {
  // One byte a pixel, so the page passes validation as grey. The bars must lie inside the page, as
  // their pixels are written by index alone.
  Image im{w, h, std::vector<uint8_t>(w * h, 255)};
  for (const auto& b : bars)
    for (uint64_t y = b[1]; y < b[1] + b[3]; ++y)
      for (uint64_t x = b[0]; x < b[0] + b[2]; ++x) im.bytes[y * w + x] = 0;
  return im;
}

TEST(OcrEngine, BuildsTheDictionaryFromTheRecogniserMetadata) {
  auto engine = build_ocr_engine(tiny_models("det.onnx", "cls.onnx", "rec.onnx"));
  ASSERT_TRUE(engine.ok());
  EXPECT_EQ((*engine)->dictionary(), (std::vector<std::string>{"", "甲", "乙", "丙", " "}));
}

TEST(OcrEngineCell, FailedBuildIsKeptAndNeverRepeated) {
  struct Case {
    const char* name;
    const char* det;
    const char* cls;
    const char* rec;
  } cases[] = {
      {"no character metadata", "det.onnx", "cls.onnx", "rec_no_character.onnx"},
      {"class count is not characters + 2", "det.onnx", "cls.onnx", "rec_wrong_classes.onnx"},
      {"not a model", "det.onnx", "cls.onnx", "rec_not_a_model"},
  };
  for (const auto& c : cases) {
    OcrEngineCell cell([&] {
      if (std::string(c.rec) == "rec_not_a_model") {
        // Static, so the bytes handed over as pointer and length are still there after the lambda
        // returns.
        static const std::string junk = "this is not an ONNX file";
        OcrModels m = tiny_models(c.det, c.cls, "rec.onnx");
        m.recogniser = {junk.data(), junk.size()};
        return m;
      }
      return tiny_models(c.det, c.cls, c.rec);
    });
    const Image page = page_with_bars(200, 100, {{40, 40, 120, 16}});
    for (int call = 0; call < 2; ++call) {
      OcrJob job;
      auto r = recognize_image(page, job, cell);
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error(), kOcrFailureText) << c.name;
    }
    EXPECT_EQ(cell.build_attempts(), 1) << c.name;
  }
}

// The engine's build serves the process, however long a busy PC takes over
// it: a page whose time was nearly spent when the build began is still read,
// while a later page has no build to discount.
TEST(RecognizeImage, TheEngineBuildDoesNotCountAgainstThePage) {
  using namespace std::chrono_literals;
  OcrEngineCell cell([] {
    std::this_thread::sleep_for(6s);
    return tiny_models("det.onnx", "cls.onnx", "rec.onnx");
  });
  const Image page = page_with_bars(200, 100, {{40, 40, 120, 16}});
  OcrJob first;
  // 115 of the 120 seconds are gone. The 6 s build would bring the age to 121 s and fail the page,
  // but recognize_image moves `started` forward by the time spent in acquire(), which leaves the
  // page its 5 s.
  first.started = OcrJob::Clock::now() - (kOcrDeadline - 5s);
  auto r = recognize_image(page, first, cell);
  EXPECT_TRUE(r.ok()) << r.error();
  OcrJob later;
  // 121 s old at the call, so the first check fails before the engine is asked for, and the build
  // count stays at 1.
  later.started = OcrJob::Clock::now() - kOcrDeadline - 1s;
  EXPECT_FALSE(recognize_image(page, later, cell).ok());
  EXPECT_EQ(cell.build_attempts(), 1);
}

TEST(RecognizeImage, FindsAndReadsABarWithTheTinyModels) {
  OcrEngineCell cell([] { return tiny_models("det.onnx", "cls.onnx", "rec.onnx"); });
  const Image page = page_with_bars(200, 100, {{40, 40, 120, 16}});
  OcrJob job;
  auto r = recognize_image(page, job, cell);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 1u);
  const OcrLine& line = (*r)[0];
  EXPECT_EQ(line.text, "甲");
  EXPECT_GE(line.score, 0.5f);
  EXPECT_LE(line.score, 1.0f);
  // The bar grown by 120·16·1.6 / 272 ≈ 11.3 on every side.
  EXPECT_NEAR(line.box[0][0], 40 - 11.3, 1.5);
  EXPECT_NEAR(line.box[0][1], 40 - 11.3, 1.5);
  // The bar ends at x = 40 + 120 = 160 and y = 40 + 16 = 56. A line taken as turned by 180° would
  // list this corner first.
  EXPECT_NEAR(line.box[2][0], 160 + 11.3, 1.5);
  EXPECT_NEAR(line.box[2][1], 56 + 11.3, 1.5);
  EXPECT_EQ(line.box[1][1], line.box[0][1]);
  EXPECT_EQ(line.box[3][0], line.box[0][0]);

  // No boxes means no batches: the classifier and recogniser loops run zero times, and the answer
  // is an empty list, not a failure.
  OcrJob blank_job;
  auto blank = recognize_image(page_with_bars(200, 100, {}), blank_job, cell);
  ASSERT_TRUE(blank.ok());
  EXPECT_TRUE(blank->empty());
}

TEST(RecognizeImage, SevenLinesGoInBatchesOfSixAndOne) {
  OcrEngineCell cell([] { return tiny_models("det.onnx", "cls.onnx", "rec.onnx"); });
  std::vector<std::array<uint64_t, 4>> bars;
  // A bar is 14 high and the next starts 40 lower, a gap of 26. The widest grows by 220·14·1.6 /
  // 468 ≈ 10.5 on each side, so neighbouring boxes stay apart. Batches are sorted by crop ratio,
  // yet the lines must come back in page order.
  for (uint64_t i = 0; i < 7; ++i) bars.push_back({30, 20 + i * 40, 100 + i * 20, 14});
  OcrJob job;
  auto r = recognize_image(page_with_bars(300, 310, bars), job, cell);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 7u);
  for (size_t i = 1; i < 7; ++i) EXPECT_GT((*r)[i].box[0][1], (*r)[i - 1].box[0][1]);  // reading order
  // One detector run, two classifier batches, two recogniser batches.
  EXPECT_EQ(cell.built_engine()->run_count(), 5u);
}

TEST(RecognizeImage, OutputsOfTheWrongShapeFailButKeepTheEngine) {
  struct Case {
    const char* det;
    const char* cls;
  } cases[] = {{"det_two_maps.onnx", "cls.onnx"}, {"det.onnx", "cls_three.onnx"}};
  // The classifier's output must be exactly {n, 2}, a pair of scores for each crop. Unlike a
  // failed build, a refused output leaves the built engine in the cell.
  for (const auto& c : cases) {
    OcrEngineCell cell([&] { return tiny_models(c.det, c.cls, "rec.onnx"); });
    for (int call = 0; call < 2; ++call) {
      OcrJob job;
      auto r = recognize_image(page_with_bars(200, 100, {{40, 40, 120, 16}}), job, cell);
      ASSERT_FALSE(r.ok()) << c.det << " " << c.cls;
      EXPECT_EQ(r.error(), kOcrFailureText);
    }
    EXPECT_NE(cell.built_engine(), nullptr);
  }
}

TEST(RecognizeImage, CancelledOrInvalidJobsFail) {
  OcrEngineCell cell([] { return tiny_models("det.onnx", "cls.onnx", "rec.onnx"); });
  OcrJob cancelled;
  cancel_ocr_job(cancelled);
  EXPECT_FALSE(recognize_image(page_with_bars(200, 100, {}), cancelled, cell).ok());
  OcrJob late;
  late.started -= std::chrono::seconds(121);
  EXPECT_FALSE(recognize_image(page_with_bars(200, 100, {}), late, cell).ok());
  OcrJob bad;
  // 99 bytes are neither 100 (grey) nor 300 (colour) for 10 × 10. Like the two jobs above, this
  // one is refused before acquire(), so the thin page below is the first to build the engine.
  EXPECT_FALSE(recognize_image(Image{10, 10, std::vector<uint8_t>(99)}, bad, cell).ok());
  // A 1 × 12,000,000 page is valid but its scaled width rounds to 0.
  OcrJob thin;
  EXPECT_FALSE(recognize_image(Image{1, 12'000'000, std::vector<uint8_t>(12'000'000, 255)}, thin, cell).ok());
  // None of these broke the engine.
  OcrJob fine;
  EXPECT_TRUE(recognize_image(page_with_bars(200, 100, {{40, 40, 120, 16}}), fine, cell).ok());
}

TEST(RunOcrSession, ChecksTheJobAroundTheInference) {
  auto engine = build_ocr_engine(tiny_models("det.onnx", "cls.onnx", "rec.onnx"));
  ASSERT_TRUE(engine.ok());
  OcrJob job;
  auto ok = (*engine)->run_ocr_session(OcrModel::Detector, std::vector<float>(3 * 32 * 32, -1.0f), {1, 3, 32, 32}, job);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->shape, (std::vector<int64_t>{1, 1, 32, 32}));
  EXPECT_GT(ok->data[0], 0.99f);
  {
    // The braces end this lock before cancel_ocr_job below, which takes the same non-recursive
    // mutex and could not get it otherwise.
    std::lock_guard lock(job.run_mu);
    EXPECT_EQ(job.run_options, nullptr);  // the slot is empty again
  }
  // Input and shape that disagree fail instead of reading past the data.
  EXPECT_FALSE((*engine)->run_ocr_session(OcrModel::Detector, std::vector<float>(10), {1, 3, 32, 32}, job).ok());
  cancel_ocr_job(job);
  // The data fits the shape here, 3 · 32 · 32 = 3072 floats, so the cancelled flag is what makes
  // the run fail.
  EXPECT_FALSE(
      (*engine)->run_ocr_session(OcrModel::Detector, std::vector<float>(3 * 32 * 32), {1, 3, 32, 32}, job).ok());
}

TEST(CheckOcrJob, DeadlineIsInclusiveAt120Seconds) {
  OcrJob job;
  using std::chrono::nanoseconds;
  using std::chrono::seconds;
  // Times are passed in, so nothing waits. The comparison is made in the finer of the two units,
  // so a single nanosecond past 120 s is not rounded away.
  struct Case {
    nanoseconds elapsed;
    bool ok;
  } cases[] = {{seconds(0), true}, {seconds(120), true}, {seconds(120) + nanoseconds(1), false}, {seconds(500), false}};
  for (const auto& c : cases) EXPECT_EQ(check_ocr_job_at(job, job.started + c.elapsed), c.ok) << c.elapsed.count();
  cancel_ocr_job(job);
  EXPECT_FALSE(check_ocr_job_at(job, job.started));
}

// A longer deadline (the test host's hang guard) holds for the jobs made after
// it is set, and only for them.
TEST(CheckOcrJob, ASetDeadlineHoldsForTheJobsMadeAfterIt) {
  using std::chrono::minutes;
  using std::chrono::seconds;
  OcrJob before;
  set_ocr_deadline(minutes(20));
  OcrJob after;
  // The limit is shared by the whole process, so it is set back before the checks; `after` keeps
  // the 20 minutes it took when made.
  set_ocr_deadline(kOcrDeadline);
  EXPECT_FALSE(check_ocr_job_at(before, before.started + seconds(121)));
  EXPECT_TRUE(check_ocr_job_at(after, after.started + minutes(20)));
  EXPECT_FALSE(check_ocr_job_at(after, after.started + minutes(20) + seconds(1)));
  OcrJob restored;
  EXPECT_FALSE(check_ocr_job_at(restored, restored.started + seconds(121)));
}

TEST(ValidateOcrImage, SizesAndByteCounts) {
  // 4 × 3 is 12 pixels: 12 bytes pass as grey, 36 as colour, 13 as neither. The limit of
  // 12,000,000 pixels is inclusive, and a product past 64 bits is refused before the bytes are
  // compared.
  struct Case {
    uint64_t w, h, bytes;
    bool ok;
  } cases[] = {
      {4, 3, 36, true},
      {4, 3, 12, true},
      {4, 3, 13, false},
      {0, 3, 0, false},
      {4, 0, 0, false},
      {1, 12'000'000, 12'000'000, true},
      {1, 12'000'001, 12'000'001, false},
      {UINT64_MAX, 2, 0, false},
      {4000, 3000, 36'000'000, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(validate_ocr_image(c.w, c.h, c.bytes).ok(), c.ok) << c.w << "x" << c.h << " " << c.bytes;
}

}  // namespace
}  // namespace calverond::ocr
