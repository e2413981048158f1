#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "command_support.h"
#include "ocr_command/ocr_commands.h"
#include "ocr_geometry/ocr_text.h"
#include "tiny_models.h"

namespace calverond::ocr {
namespace {

using testing::HeldWork;
using testing::Reply;

OcrEngineCell& tiny_engine() {
  static OcrEngineCell cell([] { return testing::tiny_models("det.onnx", "cls.onnx", "rec.onnx"); });
  return cell;
}

// A white page with one black bar that the stand-in models read as "甲".
std::vector<uint8_t> bar_page(uint64_t w, uint64_t h, int channels = 1) {
  // Rows 40 to 55 and columns 40 to 159 go to 0 in each channel, a bar of 120 by 16 pixels. The
  // page must be at least 160 by 56, since the loops write without looking at w and h.
  std::vector<uint8_t> px(w * h * channels, 255);
  for (uint64_t y = 40; y < 56; ++y)
    for (uint64_t x = 40; x < 160; ++x)
      for (int c = 0; c < channels; ++c) px[(y * w + x) * channels + c] = 0;
  return px;
}

// "安" takes three bytes in UTF-8, so 27 copies make 81 bytes and 26 copies make 78.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each case breaks one rule and keeps the others: 4 × 3 needs 12 bytes in grey or 36 in colour, so
// 13 fits neither, while the 12,000,001 pixels come with a buffer of the right length. The refusal
// has to come before any work is posted or any job registered.
TEST(OcrRecognize, RefusesBadImagesAndIdsWithoutRegistering) {
  struct Case {
    const char* name;
    std::string id;
    uint64_t w, h, bytes;
  } cases[] = {
      {"13 bytes for 4 × 3", "a", 4, 3, 13},
      {"zero width", "a", 0, 3, 0},
      {"zero height", "a", 3, 0, 0},
      {"12,000,001 pixels", "a", 12'000'001, 1, 12'000'001},
      {"empty id", "", 4, 3, 12},
      {"81-byte id", repeat("安", 27), 4, 3, 12},
  };
  for (const auto& c : cases) {
    auto state = std::make_shared<OcrState>();
    HeldWork held;
    Reply reply;
    ocr_recognize(c.id, c.w, c.h, std::vector<uint8_t>(c.bytes, 255), state, tiny_engine(), held.runner(),
                  reply.callback());
    // Asserted before wait, because the held work is not run here and no later answer could end
    // the wait.
    ASSERT_TRUE(reply.answered()) << c.name;
    EXPECT_EQ(reply.wait().error(), kOcrFailureText) << c.name;
    EXPECT_TRUE(held.works.empty()) << c.name;
    EXPECT_TRUE(state->jobs.empty()) << c.name;
  }
}

// The id limit counts bytes, not characters: 26 × 3 + 2 = 80 bytes still passes, although it is
// only 28 characters.
TEST(OcrRecognize, AcceptsGreyAndColourAndLongestIds) {
  struct Case {
    const char* name;
    std::string id;
    int channels;
  } cases[] = {{"grey", "a", 1},
               {"colour", "b", 3},
               {"80-byte id", std::string(80, 'x'), 1},
               {"80 bytes of Japanese and two letters", repeat("安", 26) + "ab", 1}};
  for (const auto& c : cases) {
    auto state = std::make_shared<OcrState>();
    HeldWork held;
    Reply reply;
    ocr_recognize(c.id, 200, 100, bar_page(200, 100, c.channels), state, tiny_engine(), held.runner(),
                  reply.callback());
    // The job is in the map as soon as the call returns, before its work has run.
    ASSERT_FALSE(reply.answered()) << c.name;
    ASSERT_EQ(state->jobs.size(), 1u) << c.name;
    EXPECT_EQ(state->jobs.begin()->first, c.id);
    held.run_all();
    auto r = reply.wait();
    ASSERT_TRUE(r.ok()) << c.name;
    ASSERT_EQ(r->size(), 1u) << c.name;
    EXPECT_EQ((*r)[0].text, "甲");
    EXPECT_TRUE(state->jobs.empty()) << c.name;
    EXPECT_EQ(reply.calls, 1);
  }
}

// The first job's work is held, so it counts as running for both later calls. Busy does not depend
// on the id, and the call that repeats "first" must neither replace nor cancel the entry already
// there.
TEST(OcrRecognize, SecondCallWhileOneRunsIsBusyAndTheFirstContinues) {
  auto state = std::make_shared<OcrState>();
  HeldWork held;
  Reply first, second, same_id;
  ocr_recognize("first", 200, 100, bar_page(200, 100), state, tiny_engine(), held.runner(), first.callback());
  ocr_recognize("second", 200, 100, bar_page(200, 100), state, tiny_engine(), held.runner(), second.callback());
  ocr_recognize("first", 200, 100, bar_page(200, 100), state, tiny_engine(), held.runner(), same_id.callback());
  ASSERT_TRUE(second.answered());
  EXPECT_EQ(second.wait().error(), kOcrBusyText);
  EXPECT_EQ(same_id.wait().error(), kOcrBusyText);
  // A busy call never reaches the runner, so only the first call's work is held.
  EXPECT_EQ(held.works.size(), 1u);
  EXPECT_FALSE(state->jobs.at("first")->cancelled);
  held.run_all();
  auto r = first.wait();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->size(), 1u);
  EXPECT_TRUE(state->jobs.empty());
}

// The cancel comes before the work starts, so the job finds its flag already set and answers with
// the failure text. Reusing the same state for "job-3" shows that a cancelled job leaves nothing
// behind that would make the next one busy.
TEST(OcrCancel, CancelledJobFailsAndTheNextOneRuns) {
  auto state = std::make_shared<OcrState>();
  HeldWork held;
  Reply cancelled;
  ocr_recognize("job-1", 200, 100, bar_page(200, 100), state, tiny_engine(), held.runner(), cancelled.callback());
  ocr_cancel(*state, "job-2");  // not registered: nothing happens
  EXPECT_FALSE(state->jobs.at("job-1")->cancelled);
  ocr_cancel(*state, "job-1");
  EXPECT_TRUE(state->jobs.at("job-1")->cancelled);
  EXPECT_EQ(state->jobs.size(), 1u);  // stays until its worker returns
  held.run_all();
  EXPECT_EQ(cancelled.wait().error(), kOcrFailureText);
  EXPECT_TRUE(state->jobs.empty());

  Reply next;
  ocr_recognize("job-3", 200, 100, bar_page(200, 100), state, tiny_engine(), held.runner(), next.callback());
  held.run_all();
  EXPECT_TRUE(next.wait().ok());
  ocr_cancel(*state, "job-3");  // after the end: nothing happens
  EXPECT_TRUE(state->jobs.empty());
}

// One runner destroys the work uncalled, the other throws. Both must still lead to an answer and
// an empty map, or the caller would wait for ever and the state would stay busy.
TEST(OcrRecognize, WorkDroppedWithoutRunningStillAnswersAndUnregisters) {
  auto state = std::make_shared<OcrState>();
  Reply reply;
  ocr_recognize(
      "dropped", 200, 100, bar_page(200, 100), state, tiny_engine(), [](std::function<void()>) {}, reply.callback());
  ASSERT_TRUE(reply.answered());
  EXPECT_EQ(reply.wait().error(), kOcrFailureText);
  EXPECT_EQ(reply.calls, 1);
  EXPECT_TRUE(state->jobs.empty());

  Reply thrown;
  ocr_recognize(
      "refused", 200, 100, bar_page(200, 100), state, tiny_engine(),
      [](std::function<void()>) { throw std::runtime_error("pool closed"); }, thrown.callback());
  EXPECT_EQ(thrown.wait().error(), kOcrFailureText);
  EXPECT_TRUE(state->jobs.empty());
}

TEST(OcrRecognize, BlankPageAnswersAnEmptyList) {
  auto state = std::make_shared<OcrState>();
  testing::Threads threads;
  Reply reply;
  ocr_recognize("blank", 300, 200, std::vector<uint8_t>(300 * 200, 255), state, tiny_engine(), threads.runner(),
                reply.callback());
  auto r = reply.wait();
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->empty());
  EXPECT_EQ(ocr_lines_json(*r), "[]");
}

TEST(OcrLinesJson, KeysInOrderShortestFloatsAndNullForNonFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Quotes, a backslash and a newline test the escaping, and the leading space shows that nothing
  // is trimmed.
  std::vector<OcrLine> lines{
      {" 安全 \"A\"\\\n", 0.98765f, {{{0.0f, 0.5f}, {100.0f, 1.0f / 3.0f}, {12000.25f, 7.0f}, {1e-3f, 2480.0f}}}},
      {"x", 0.5f, {{{nan, std::numeric_limits<float>::infinity()}, {1, 2}, {3, 4}, {5, 6}}}},
  };
  const std::string text = ocr_lines_json(lines);
  // Searched in the raw text, because parsing would hide how a number was written. The comma
  // proves that no digits follow 0.98765.
  EXPECT_NE(text.find("\"score\":0.98765,"), std::string::npos) << text;
  EXPECT_NE(text.find("[100,0.33333334]"), std::string::npos) << text;
  EXPECT_NE(text.find("[null,null]"), std::string::npos) << text;

  // ordered_json keeps the keys as written; plain json would sort them to box, score, text and
  // hide a wrong order.
  const auto j = nlohmann::ordered_json::parse(text);
  ASSERT_EQ(j.size(), 2u);
  std::vector<std::string> keys;
  for (auto it = j[0].begin(); it != j[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"text", "score", "box"}));
  EXPECT_EQ(j[0]["text"], " 安全 \"A\"\\\n");
  EXPECT_EQ(static_cast<float>(j[0]["box"][2][0].get<double>()), 12000.25f);
  EXPECT_EQ(static_cast<float>(j[0]["box"][3][0].get<double>()), 1e-3f);
  EXPECT_EQ(j[0]["box"].size(), 4u);
  EXPECT_TRUE(j[1]["box"][0][0].is_null());
}

TEST(FloatText, ReadsBackAsTheSameFloat) {
  for (float v : {0.1f, 0.98765f, 1.0f, 0.5f, 2480.0f, 1234.5677f, 3.4028235e38f, 1e-20f}) {
    const std::string t = float_text(v);
    EXPECT_EQ(std::strtof(t.c_str(), nullptr), v) << t;
    // The bound rules out plain notation for the largest float, which would take 39 digits.
    EXPECT_LE(t.size(), 15u) << t;
  }
  EXPECT_EQ(float_text(0.1f), "0.1");
  EXPECT_EQ(float_text(-std::numeric_limits<float>::infinity()), "null");
}

}  // namespace
}  // namespace calverond::ocr
