// The build step that writes the character list into the recogniser, checked
// with the onnx package as an independent reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ocr_geometry/ocr_text.h"
#include "ocr_rapid/engine.h"
#include "tiny_models.h"

namespace calverond::ocr {
namespace {

namespace fs = std::filesystem;

class ModelPrep : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/calverond-ocr-prep-XXXXXX";
    dir_ = mkdtemp(tmpl);
    for (const char* name : {"det.onnx", "cls.onnx", "rec.onnx", "rec_no_character.onnx"}) {
      std::ofstream(dir_ / name, std::ios::binary) << testing::tiny_model(name);
    }
    fs::create_directory(dir_ / "out");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }

  int prep(const std::string& rec, const std::string& dict) {
    const std::string d = dict == "-" ? "-" : (dir_ / dict).string();
    const std::string cmd = std::string(CALVEROND_MODEL_PREP) + " " + (dir_ / "det.onnx").string() + " " +
                            (dir_ / "cls.onnx").string() + " " + (dir_ / rec).string() + " " + d + " " +
                            (dir_ / "out").string() + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
  }

  // The `character` metadata of the prepared recogniser, read by onnx.
  std::string character_metadata() {
    const fs::path script = dir_ / "read.py";
    std::ofstream(script) << "import onnx, sys\n"
                             "m = onnx.load(sys.argv[1])\n"
                             "onnx.checker.check_model(m)\n"
                             "v = [p.value for p in m.metadata_props if p.key == 'character']\n"
                             "open(sys.argv[2], 'w', encoding='utf-8').write(v[0] if len(v) == 1 else '<none>')\n";
    const std::string cmd = std::string(CALVEROND_PYTHON) + " " + script.string() + " " +
                            (dir_ / "out" / "rec.onnx").string() + " " + (dir_ / "meta.txt").string();
    if (std::system(cmd.c_str()) != 0) return "<unreadable>";
    std::ifstream in(dir_ / "meta.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string file(const std::string& name) {
    std::ifstream in(dir_ / "out" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(ModelPrep, WritesTheListWithoutItsFinalLineFeed) {
  write("dict.txt", "甲\n乙\n丙\n");
  ASSERT_EQ(prep("rec_no_character.onnx", "dict.txt"), 0);
  EXPECT_EQ(character_metadata(), "甲\n乙\n丙");
  EXPECT_EQ(file("det.onnx"), testing::tiny_model("det.onnx"));
  // The engine accepts the prepared recogniser.
  const std::string det = file("det.onnx"), cls = file("cls.onnx"), rec = file("rec.onnx");
  auto engine = build_ocr_engine(OcrModels{{det.data(), det.size()}, {cls.data(), cls.size()}, {rec.data(), rec.size()}});
  ASSERT_TRUE(engine.ok());
  EXPECT_EQ((*engine)->dictionary().size(), 5u);
}

TEST_F(ModelPrep, RefusesAListThatDoesNotFitTheClasses) {
  struct Case {
    const char* name;
    const char* rec;
    const char* dict;
    const char* text;
  } cases[] = {
      {"four lines for five classes", "rec_no_character.onnx", "dict.txt", "甲\n乙\n丙\n丁"},
      {"two lines for five classes", "rec_no_character.onnx", "dict.txt", "甲\n乙\n"},
      {"empty list", "rec_no_character.onnx", "dict.txt", ""},
      {"a list for a recogniser that has one", "rec.onnx", "dict.txt", "甲\n乙\n丙"},
      {"no list for a recogniser without one", "rec_no_character.onnx", "-", ""},
  };
  for (const auto& c : cases) {
    write("dict.txt", c.text);
    EXPECT_NE(prep(c.rec, c.dict), 0) << c.name;
  }
  // A recogniser that already carries a fitting list needs none.
  EXPECT_EQ(prep("rec.onnx", "-"), 0);
  EXPECT_EQ(character_metadata(), "甲\n乙\n丙");
}

}  // namespace
}  // namespace calverond::ocr
