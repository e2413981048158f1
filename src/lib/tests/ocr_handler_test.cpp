// The two OCR commands through the dispatcher: argument decoding, the
// answer's JSON form and the rejection texts.
#include <gtest/gtest.h>

#include "os_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "lib/tests/fake_app.h"
#include "ocr_command/ocr_state.h"
#include "testing/slowness.h"

namespace calverond::lib {
namespace {

using namespace std::chrono_literals;

// A first recognition builds the engine too; on a loaded machine both take
// long. Only a hang reaches this.
const auto kAnswerGuard = std::chrono::duration_cast<std::chrono::seconds>(test_limits::scaled(1200s));

// The shared application double, with the OCR state the tests look into.
struct OcrApp : testing::FakeApp {
  OcrApp() : FakeApp(testing::FakeAppOptions().runtime(2, 4)) { states().manage(ocr_state); }
  std::shared_ptr<ocr::OcrState> ocr_state = std::make_shared<ocr::OcrState>();
};

testing::Captured call(shell::AppHandle& app, const std::string& command, const std::string& json) {
  return testing::send(app, command, json)->wait_for(kAnswerGuard).value_or(testing::Captured{0, "", "no answer"});
}

struct Rendered {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

// One line of text rendered with ImageMagick in grey, one byte a pixel.
Rendered rendered_line() {
  // A suite that cannot run ImageMagick (the Windows suite under Wine) is
  // handed the same line rendered beforehand.
  std::filesystem::path file;
  if (const char* made = std::getenv("CALVEROND_OCR_LINE_PGM")) {
    file = made;
  } else {
    file = calverond::test_support::make_temp_dir("calverond-ocr-handler") / "line.pgm";
    const std::string cmd =
        "convert -size 700x120 xc:white -font Noto-Sans-CJK-JP -fill black -pointsize 40 -annotate +40+75 "
        "'工事名称 ABC-123' -colorspace Gray -depth 8 pgm:" +
        file.string();
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  std::vector<unsigned char> px(static_cast<size_t>(w) * h);
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  in.close();
  if (!std::getenv("CALVEROND_OCR_LINE_PGM")) std::filesystem::remove_all(file.parent_path());
  return {w, h, std::move(px)};
}

// The line as the JSON payload of ocr_recognize.
std::string rendered_payload(const std::string& id) {
  const Rendered r = rendered_line();
  nlohmann::json j{{"id", id}, {"width", r.width}, {"height", r.height}, {"pixels", r.pixels}};
  return j.dump();
}

// Sends ocr_recognize as the page does with a page image: the pixels as the
// raw body, the other arguments as request headers.
testing::Captured call_raw(shell::AppHandle& app, std::vector<std::uint8_t> pixels,
                           std::map<std::string, std::string> headers) {
  auto responder = std::make_shared<testing::CapturingResponder>();
  shell::IpcCall c;
  c.command = "ocr_recognize";
  c.payload.kind = shell::Payload::Kind::Bytes;
  c.payload.bytes = std::move(pixels);
  c.headers = std::move(headers);
  c.responder = responder;
  EXPECT_TRUE(dispatch_command(c, app));
  return responder->wait_for(kAnswerGuard).value_or(testing::Captured{0, "", "no answer"});
}

TEST(OcrHandler, AnswersLinesWithShortestFloats) {
  OcrApp app;
  const auto seen = call(app, "ocr_recognize", rendered_payload("page"));
  ASSERT_EQ(seen.status, 200) << seen.body;
  const auto j = nlohmann::ordered_json::parse(seen.body);
  ASSERT_EQ(j.size(), 1u) << seen.body;
  std::vector<std::string> keys;
  for (auto it = j[0].begin(); it != j[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"text", "score", "box"}));
  EXPECT_EQ(j[0]["text"], "工事名称 ABC-123");
  // Scores carry at most five decimals, not the digits of a widened float.
  EXPECT_TRUE(std::regex_search(seen.body, std::regex(R"("score":(0\.\d{1,5}|1),)"))) << seen.body;
  ASSERT_EQ(j[0]["box"].size(), 4u);
  // The page is neither scaled nor padded, so the corners are whole pixels:
  // their shortest text has no fraction ("28", not "28.0").
  EXPECT_TRUE(std::regex_search(seen.body, std::regex(R"("box":\[(\[\d+,\d+\],){3}\[\d+,\d+\]\])"))) << seen.body;
  EXPECT_TRUE(app.ocr_state->jobs.empty());
}

TEST(OcrHandler, RefusalsAndCancel) {
  struct Case {
    const char* name;
    const char* command;
    const char* json;
    int status;
    const char* body_part;
  } cases[] = {
      {"negative width", "ocr_recognize", R"({"id":"a","width":-1,"height":1,"pixels":[0]})", 400,
       "invalid args `width`"},
      {"pixel above 255", "ocr_recognize", R"({"id":"a","width":1,"height":1,"pixels":[256]})", 400,
       "invalid args `pixels`"},
      {"wrong byte count", "ocr_recognize", R"({"id":"a","width":2,"height":2,"pixels":[0,0,0]})", 400,
       "OCR の認識に失敗しました。書類を確認してください。"},
      {"cancel without a job", "ocr_cancel", R"({"id":"nothing"})", 200, "null"},
  };
  for (const auto& c : cases) {
    OcrApp app;
    const auto seen = call(app, c.command, c.json);
    EXPECT_EQ(seen.status, c.status) << c.name << ": " << seen.body;
    EXPECT_NE(seen.body.find(c.body_part), std::string::npos) << c.name << ": " << seen.body;
    EXPECT_TRUE(app.ocr_state->jobs.empty()) << c.name;
  }
}

TEST(OcrHandler, RawPixelBodyReadsLikeTheJsonForm) {
  OcrApp app;
  const Rendered r = rendered_line();
  const auto json = call(app, "ocr_recognize", rendered_payload("page"));
  const auto raw = call_raw(app, {r.pixels.begin(), r.pixels.end()},
                            {{"id", "page"},
                             {"width", std::to_string(r.width)},
                             {"height", std::to_string(r.height)},
                             {"content-type", "application/octet-stream"}});
  ASSERT_EQ(raw.status, 200) << raw.body;
  EXPECT_EQ(raw.body, json.body);
  EXPECT_NE(raw.body.find("工事名称 ABC-123"), std::string::npos) << raw.body;
  EXPECT_TRUE(app.ocr_state->jobs.empty());
}

TEST(OcrHandler, RawPixelBodyRefusals) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> headers;
    std::size_t bytes;
    const char* body_part;
  } cases[] = {
      {"no id", {{"width", "2"}, {"height", "2"}}, 4, "invalid args `id` for command `ocr_recognize`: "},
      {"no height", {{"id", "a"}, {"width", "2"}}, 4, "missing required key height"},
      {"negative width", {{"id", "a"}, {"width", "-2"}, {"height", "2"}}, 4, "invalid args `width`"},
      {"width not a number", {{"id", "a"}, {"width", "2px"}, {"height", "2"}}, 4, "invalid args `width`"},
      {"width beyond 64 bits",
       {{"id", "a"}, {"width", "99999999999999999999"}, {"height", "1"}},
       4,
       "invalid args `width`"},
      {"fewer bytes than pixels",
       {{"id", "a"}, {"width", "2"}, {"height", "2"}},
       3,
       "OCR の認識に失敗しました。書類を確認してください。"},
      {"more bytes than pixels",
       {{"id", "a"}, {"width", "2"}, {"height", "2"}},
       5,
       "OCR の認識に失敗しました。書類を確認してください。"},
      {"no pixels at all",
       {{"id", "a"}, {"width", "0"}, {"height", "0"}},
       0,
       "OCR の認識に失敗しました。書類を確認してください。"},
  };
  for (auto& c : cases) {
    OcrApp app;
    const auto seen = call_raw(app, std::vector<std::uint8_t>(c.bytes, 255), c.headers);
    EXPECT_EQ(seen.status, 400) << c.name << ": " << seen.body;
    EXPECT_NE(seen.body.find(c.body_part), std::string::npos) << c.name << ": " << seen.body;
    EXPECT_TRUE(app.ocr_state->jobs.empty()) << c.name;
  }
}

}  // namespace
}  // namespace calverond::lib
