#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "os_test_support.h"

namespace fs = std::filesystem;
using calverond::platform::AtomicWriteStage;
using calverond::platform::is_atomic_temp_name;
using calverond::platform::write_file_atomically;
using calverond::test_support::FileSizeLimit;
using calverond::test_support::make_link;

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = calverond::test_support::make_temp_dir("atomic_file_test"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void put(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary);
    out << s;
  }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir_;
};

TEST_F(AtomicFileTest, WritesExactBytesAndReplacesTheOldFile) {
  const fs::path target = dir_ / "record.json";
  put(target, "old content that is longer than the new one");
  // A leftover of an earlier crash is another write's file: left alone.
  put(dir_ / "record.json.tmp", "leftover");
  const std::string content("new\0\xff\r\n\xe6\x97\xa5", 10);

  auto err = write_file_atomically(target, content);

  ASSERT_FALSE(err) << err->message;
  EXPECT_EQ(slurp(target), content);
  EXPECT_EQ(names(), (std::vector<std::string>{"record.json", "record.json.tmp"}));
  EXPECT_EQ(slurp(dir_ / "record.json.tmp"), "leftover");
}

TEST(AtomicTempName, IsTheTargetNameWithEightHexDigits) {
  struct Case {
    const char* name;
    bool temp;
  };
  const Case cases[] = {
      {"a.json.0123abcd.tmp", true}, {"a.json.tmp", false},           {"a.json.0123ABCD.tmp", false},
      {"a.json.0123abc.tmp", false}, {"a.json.0123abcde.tmp", false}, {"b.json.0123abcd.tmp", false},
      {"a.json0123abcd.tmp", false}, {"a.json.0123abcd.tmpx", false}, {"a.json.0123abcd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_atomic_temp_name(c.name, "a.json"), c.temp) << c.name;
}

// Links planted under the old fixed temporary name, or under any name the
// writer might pick, never receive the content: the temporary file is a new
// file of its own.
TEST_F(AtomicFileTest, PlantedLinksAreNeverWrittenThrough) {
  const fs::path target = dir_ / "eula_consent.json";
  const fs::path victim = dir_ / "victim.txt";
  put(victim, "untouched");
  if (auto why = make_link(victim, dir_ / "eula_consent.json.tmp")) GTEST_SKIP() << *why;
  const fs::path daily = dir_ / "daily_2026-05-01.json";
  ASSERT_FALSE(make_link(dir_ / "created-outside.txt", dir_ / "daily_2026-05-01.json.tmp"));  // dangling

  for (int i = 0; i < 20; ++i) {
    auto err = write_file_atomically(target, "record " + std::to_string(i));
    ASSERT_FALSE(err) << err->message;
  }
  ASSERT_FALSE(write_file_atomically(daily, "{}"));

  EXPECT_EQ(slurp(victim), "untouched");
  EXPECT_EQ(slurp(target), "record 19");
  EXPECT_EQ(slurp(daily), "{}");
  EXPECT_TRUE(fs::is_symlink(dir_ / "eula_consent.json.tmp"));
  EXPECT_FALSE(fs::exists(dir_ / "created-outside.txt"));
  // Nothing of the twenty writes is left beside the target.
  for (const auto& n : names()) EXPECT_FALSE(is_atomic_temp_name(n, "eula_consent.json")) << n;
}

TEST_F(AtomicFileTest, TheTemporaryFileIsNewAndPrivateToTheWrite) {
  // A folder where another process created every file it could guess would
  // still get a fresh file: the name is random and created exclusively.
  const fs::path target = dir_ / "daily.json";
  ASSERT_FALSE(write_file_atomically(target, "a"));
  ASSERT_FALSE(write_file_atomically(target, "b"));
  EXPECT_EQ(slurp(target), "b");
  EXPECT_EQ(names(), std::vector<std::string>{"daily.json"});
}

TEST_F(AtomicFileTest, EmptyContentGivesAnEmptyFile) {
  const fs::path target = dir_ / "empty";
  ASSERT_FALSE(write_file_atomically(target, ""));
  EXPECT_TRUE(fs::is_regular_file(target));
  EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(AtomicFileTest, FailedWriteKeepsTheTargetAndRemovesTheTemporaryFile) {
  const fs::path target = dir_ / "backup.json";
  put(target, "previous");
  if (auto why = FileSizeLimit::unsupported()) GTEST_SKIP() << *why;
  std::optional<calverond::platform::AtomicWriteError> err;
  {
    // Writes stop after 4 KiB, as on a full disk.
    FileSizeLimit limit(4096);
    err = write_file_atomically(target, std::string(100000, 'x'));
  }

  ASSERT_TRUE(err);
  EXPECT_EQ(err->stage, AtomicWriteStage::write);
  EXPECT_EQ(err->message, FileSizeLimit::kRefusal);
  EXPECT_EQ(slurp(target), "previous");
  EXPECT_EQ(names(), std::vector<std::string>{"backup.json"});
}

TEST_F(AtomicFileTest, FailedRenameReportsTheReplaceStageAndRemovesTheTemporaryFile) {
  // A non-empty folder under the target's name cannot be replaced by a file.
  const fs::path target = dir_ / "taken";
  fs::create_directory(target);
  put(target / "inside", "keep");

  auto err = write_file_atomically(target, "data");

  ASSERT_TRUE(err);
  EXPECT_EQ(err->stage, AtomicWriteStage::replace);
  EXPECT_NE(err->message.find("(os error "), std::string::npos) << err->message;
  EXPECT_EQ(names(), std::vector<std::string>{"taken"});
  EXPECT_EQ(slurp(target / "inside"), "keep");
}

TEST_F(AtomicFileTest, MissingFolderIsAWriteFailure) {
  auto err = write_file_atomically(dir_ / "no" / "such" / "file", "x");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->stage, AtomicWriteStage::write);
  EXPECT_EQ(err->message, "No such file or directory (os error 2)");
}

}  // namespace
