// The two OCR commands through the dispatcher: argument decoding, the
// answer's JSON form and the rejection texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "lib/tests/fake_app.h"
#include "ocr_command/ocr_state.h"

namespace calverond::lib {
namespace {

using namespace std::chrono_literals;

// The shared application double, with the OCR state the tests look into.
struct OcrApp : testing::FakeApp {
  OcrApp() : FakeApp(testing::FakeAppOptions().runtime(2, 4)) { states().manage(ocr_state); }
  std::shared_ptr<ocr::OcrState> ocr_state = std::make_shared<ocr::OcrState>();
};

testing::Captured call(shell::AppHandle& app, const std::string& command, const std::string& json) {
  return testing::send(app, command, json)->wait_for(300s).value_or(testing::Captured{0, "", "no answer"});
}

// One line of text rendered with ImageMagick, as the payload of ocr_recognize.
std::string rendered_payload(const std::string& id) {
  char tmpl[] = "/tmp/calverond-ocr-handler-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  const auto file = dir / "line.pgm";
  const std::string cmd =
      "convert -size 700x120 xc:white -font Noto-Sans-CJK-JP -fill black -pointsize 40 -annotate +40+75 "
      "'工事名称 ABC-123' -colorspace Gray -depth 8 pgm:" +
      file.string();
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  std::vector<unsigned char> px(static_cast<size_t>(w) * h);
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  std::filesystem::remove_all(dir);
  nlohmann::json j{{"id", id}, {"width", w}, {"height", h}, {"pixels", px}};
  return j.dump();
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

}  // namespace
}  // namespace calverond::lib
