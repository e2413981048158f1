#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using calverond::platform::atomic_temp_path;
using calverond::platform::AtomicWriteStage;
using calverond::platform::write_file_atomically;

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/atomic_file_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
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
  fs::path dir_;
};

TEST_F(AtomicFileTest, WritesExactBytesAndReplacesTheOldFile) {
  const fs::path target = dir_ / "record.json";
  put(target, "old content that is longer than the new one");
  // A leftover temporary file from an earlier crash is simply overwritten.
  put(atomic_temp_path(target), "leftover");
  const std::string content("new\0\xff\r\n\xe6\x97\xa5", 10);

  auto err = write_file_atomically(target, content);

  ASSERT_FALSE(err) << err->message;
  EXPECT_EQ(slurp(target), content);
  EXPECT_FALSE(fs::exists(atomic_temp_path(target)));
  EXPECT_EQ(atomic_temp_path(target).filename(), "record.json.tmp");
}

TEST_F(AtomicFileTest, EmptyContentGivesAnEmptyFile) {
  const fs::path target = dir_ / "empty";
  ASSERT_FALSE(write_file_atomically(target, ""));
  EXPECT_TRUE(fs::is_regular_file(target));
  EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(AtomicFileTest, DiskFullDuringWriteKeepsTheTargetAndRemovesTheTemporaryFile) {
  const fs::path target = dir_ / "backup.json";
  put(target, "previous");
  // The temporary name leads to a device that refuses every write with ENOSPC.
  fs::create_symlink("/dev/full", atomic_temp_path(target));

  auto err = write_file_atomically(target, std::string(100000, 'x'));

  ASSERT_TRUE(err);
  EXPECT_EQ(err->stage, AtomicWriteStage::write);
  EXPECT_EQ(err->message, "No space left on device (os error 28)");
  EXPECT_EQ(slurp(target), "previous");
  EXPECT_FALSE(fs::exists(fs::symlink_status(atomic_temp_path(target))));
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
  EXPECT_FALSE(fs::exists(atomic_temp_path(target)));
  EXPECT_EQ(slurp(target / "inside"), "keep");
}

TEST_F(AtomicFileTest, MissingFolderIsAWriteFailure) {
  auto err = write_file_atomically(dir_ / "no" / "such" / "file", "x");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->stage, AtomicWriteStage::write);
  EXPECT_EQ(err->message, "No such file or directory (os error 2)");
}

}  // namespace
