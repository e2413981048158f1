// The build step that writes the character list into the recogniser, checked
// with the onnx package as an independent reader.
#include <gtest/gtest.h>

#include "os_test_support.h"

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
    dir_ = calverond::test_support::make_temp_dir("calverond-ocr-prep");
    for (const char* name : {"det.onnx", "cls.onnx", "rec.onnx", "rec_no_character.onnx", "rec_character_lf.onnx"}) {
      std::ofstream(dir_ / name, std::ios::binary) << testing::tiny_model(name);
    }
    fs::create_directory(dir_ / "out");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }

  // Runs the build step; its output and error text go to `log`.
  int prep(const std::string& rec, const std::string& dict) {
    const std::string d = dict == "-" ? "-" : (dir_ / dict).string();
    const std::string cmd = std::string(CALVEROND_MODEL_PREP) + " " + (dir_ / "det.onnx").string() + " " +
                            (dir_ / "cls.onnx").string() + " " + (dir_ / rec).string() + " " + d + " " +
                            (dir_ / "out").string() + " >" + (dir_ / "log.txt").string() + " 2>&1";
    std::error_code ec;
    fs::remove(dir_ / "out" / "rec.onnx", ec);
    return std::system(cmd.c_str());
  }

  std::string log() {
    std::ifstream in(dir_ / "log.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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
  auto engine =
      build_ocr_engine(OcrModels{{det.data(), det.size()}, {cls.data(), cls.size()}, {rec.data(), rec.size()}});
  ASSERT_TRUE(engine.ok());
  EXPECT_EQ((*engine)->dictionary().size(), 5u);
}

// Every recogniser goes through the same count (lines + 2 = classes): a
// given dictionary replaces whatever list the model carries, a missing
// dictionary keeps the model's own list, and a mismatch fails the build with
// both numbers in its message.
TEST_F(ModelPrep, CharacterListOfEveryKindOfRecogniser) {
  struct Case {
    const char* name;
    const char* rec;
    const char* dict;  // "-" for none
    const char* text;  // the dictionary file
    bool ok;
    const char* metadata;  // the prepared recogniser's list when ok
    const char* log;       // part of the step's output
  } cases[] = {
      {"no list, fitting dictionary", "rec_no_character.onnx", "dict.txt", "甲\n乙\n丙\n", true, "甲\n乙\n丙",
       "3 characters, 5 classes"},
      {"own fitting list, another dictionary", "rec.onnx", "dict.txt", "丁\n戊\n己", true, "丁\n戊\n己",
       "is replaced by"},
      {"own list ending in a line feed, fitting dictionary", "rec_character_lf.onnx", "dict.txt", "丁\n戊\n己\n", true,
       "丁\n戊\n己", "its own character list (4 lines) is replaced"},
      {"own fitting list, no dictionary", "rec.onnx", "-", "", true, "甲\n乙\n丙", "3 characters, 5 classes"},
      {"own list ending in a line feed, no dictionary", "rec_character_lf.onnx", "-", "", false, "",
       "5 classes but the character list has 4 lines"},
      {"no list, four lines", "rec_no_character.onnx", "dict.txt", "甲\n乙\n丙\n丁", false, "",
       "5 classes but the character list has 4 lines"},
      {"own list, two lines", "rec.onnx", "dict.txt", "甲\n乙\n", false, "",
       "5 classes but the character list has 2 lines"},
      {"own list ending in a line feed, four lines", "rec_character_lf.onnx", "dict.txt", "甲\n乙\n丙\n丁\n", false, "",
       "5 classes but the character list has 4 lines"},
      {"no list, empty dictionary", "rec_no_character.onnx", "dict.txt", "", false, "", "is empty"},
      {"no list, no dictionary", "rec_no_character.onnx", "-", "", false, "", "carries no character list"},
  };
  for (const auto& c : cases) {
    write("dict.txt", c.text);
    const int rc = prep(c.rec, c.dict);
    EXPECT_EQ(rc == 0, c.ok) << c.name << ": " << log();
    EXPECT_NE(log().find(c.log), std::string::npos) << c.name << ": " << log();
    if (!c.ok) {
      EXPECT_FALSE(fs::exists(dir_ / "out" / "rec.onnx")) << c.name;
      continue;
    }
    // Exactly one entry, read back by onnx after its model check.
    EXPECT_EQ(character_metadata(), c.metadata) << c.name;
    // The engine accepts the prepared recogniser: blank, three characters, space.
    const std::string det = file("det.onnx"), cls = file("cls.onnx"), rec = file("rec.onnx");
    auto engine =
        build_ocr_engine(OcrModels{{det.data(), det.size()}, {cls.data(), cls.size()}, {rec.data(), rec.size()}});
    ASSERT_TRUE(engine.ok()) << c.name;
    EXPECT_EQ((*engine)->dictionary().size(), 5u) << c.name;
  }
}

}  // namespace
}  // namespace calverond::ocr
