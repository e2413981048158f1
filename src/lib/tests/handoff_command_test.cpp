// pellumo_list_handoffs and pellumo_read_file through the dispatcher, over a
// temporary data folder: the JSON shape of the listing and the raw-bytes
// answer of a photo.
#include <gtest/gtest.h>

#include <stdlib.h>
#include "os_test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "lib/tests/fake_app.h"
#include "shared_dir.h"

namespace calverond::lib {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::Captured;

// Every test gets its own home folder and a FakeApp whose registered state stays reachable through
// shared_. TearDown puts the environment back, as HOME and XDG_DATA_HOME belong to the whole
// process.
class HandoffCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = calverond::test_support::make_temp_dir("calverond-handoff-command");
    // The default shared folder lies below the data folder of this home.
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
      // Copied before point_home_at runs, since getenv's pointer may not survive a change to the
      // environment. An unset variable is kept as nullopt, distinct from an empty one.
      const char* v = getenv(name);
      saved_env_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    // A skip here leaves out the test body but not TearDown, so the old values must be saved by
    // now.
    if (auto why = calverond::test_support::point_home_at(base_)) GTEST_SKIP() << *why;
    root_ = base_ / "data" / "Obrivan" / "Shared" / "pellumo-to-calverond";
    fs::create_directories(root_ / "20240601_a");
    std::ofstream(root_ / "20240601_a" / "manifest.json", std::ios::binary) << "{\"kind\":\"写真\"}";
    // The length is explicit because the bytes hold a NUL: without it the string would end after 8
    // of its 10 bytes.
    std::ofstream(root_ / "20240601_a" / "p.PNG", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\xff", 10);
    fs::create_directories(root_ / "20240531_b");
    // The byte 0xFF never occurs in UTF-8, so this folder must be listed with an error in place of
    // its manifest.
    std::ofstream(root_ / "20240531_b" / "manifest.json", std::ios::binary) << "\xff";
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_env_) {
      if (value)
        calverond::test_support::set_env(name, *value);
      else
        calverond::test_support::unset_env(name);
    }
    fs::remove_all(base_);
  }

  // A command that had not answered when the dispatcher returned would show here as status 0 with
  // an empty body.
  Captured call(const std::string& command, const std::string& payload) {
    return testing::send_sync(app_, command, payload);
  }

  // Must stay above app_, whose initializer uses it: members are built in declaration order.
  std::shared_ptr<SharedDirState> shared_ = std::make_shared<SharedDirState>();
  testing::FakeApp app_{testing::FakeAppOptions().runtime(1, 1), shared_};
  fs::path base_, root_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_env_;
};

TEST_F(HandoffCommand, ListingIsAJsonArrayOfEntries) {
  Captured c = call("pellumo_list_handoffs", "[]");
  ASSERT_EQ(c.status, 200) << c.body;
  // The later date comes first. A manifest is passed on as a string holding the file's text, hence
  // the doubled escapes, not as a nested object.
  EXPECT_EQ(c.body,
            "[{\"folder\":\"20240601_a\",\"manifest\":\"{\\\"kind\\\":\\\"写真\\\"}\",\"error\":null},"
            "{\"folder\":\"20240531_b\",\"manifest\":null,\"error\":\"manifest.json が UTF-8 ではありません\"}]");
}

TEST_F(HandoffCommand, PhotoIsAnsweredAsRawBytes) {
  Captured c = call("pellumo_read_file", R"({"folder":"20240601_a","file":"p.PNG"})");
  ASSERT_EQ(c.status, 200) << c.body;
  EXPECT_EQ(c.content_type, "application/octet-stream");
  std::ifstream in(root_ / "20240601_a" / "p.PNG", std::ios::binary);
  EXPECT_EQ(c.body, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));

  // The folder has no p.gif, yet the answer concerns the file type, not a missing file.
  Captured gif = call("pellumo_read_file", R"({"folder":"20240601_a","file":"p.gif"})");
  EXPECT_EQ(gif.status, 400);
  EXPECT_EQ(json::parse(gif.body), "JPEG／PNG だけを読めます");

  Captured missing = call("pellumo_read_file", R"({"folder":"20240601_a"})");
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(json::parse(missing.body),
            "invalid args `file` for command `pellumo_read_file`: command pellumo_read_file missing required key file");
}

TEST_F(HandoffCommand, SharedFolderRefusalIsTheAnswer) {
  // app_ was given this same object, so a change made after its construction still reaches both
  // commands.
  shared_->error = "OBRIVAN_SHARED_DIR が絶対パスではありません: shared";
  shared_->from_env = true;
  for (const auto& [command, payload] :
       {std::pair{"pellumo_list_handoffs", "{}"}, std::pair{"pellumo_read_file", R"({"folder":"a","file":"b.jpg"})"}}) {
    Captured c = call(command, payload);
    EXPECT_EQ(c.status, 400) << command;
    EXPECT_EQ(json::parse(c.body), "OBRIVAN_SHARED_DIR が絶対パスではありません: shared") << command;
  }
}

}  // namespace
}  // namespace calverond::lib
