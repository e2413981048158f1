#include "platform/dir_handle.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace calverond::platform {
namespace {

namespace fs = std::filesystem;

class DirHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/calverond-dirhandle-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    fs::create_directories(base_ / "d" / "inner");
    std::ofstream(base_ / "f") << "0123456789";
    fs::create_symlink("f", base_ / "file-link");
    fs::create_directory_symlink("d", base_ / "dir-link");
    fs::create_symlink("nowhere", base_ / "dangling");
    ASSERT_EQ(mkfifo((base_ / "pipe").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
};

TEST_F(DirHandleTest, OpeningWithoutFollowingTellsWhatIsThere) {
  auto dir = DirHandle::open(base_, DirHandle::Access::list);
  ASSERT_TRUE(dir.ok()) << dir.failure().text;
  struct {
    const char* name;
    bool folder_ok;
    OsFailureKind folder_failure;
    bool file_ok;
    OsFailureKind file_failure;
  } cases[] = {
      {"d", true, {}, true, {}},  // a folder opens for reading too; callers check type()
      {"f", false, OsFailureKind::not_directory, true, {}},
      {"file-link", false, OsFailureKind::is_link, false, OsFailureKind::is_link},
      {"dir-link", false, OsFailureKind::is_link, false, OsFailureKind::is_link},
      {"dangling", false, OsFailureKind::is_link, false, OsFailureKind::is_link},
      {"missing", false, OsFailureKind::not_found, false, OsFailureKind::not_found},
      {"pipe", false, OsFailureKind::not_directory, true, {}},  // opens without blocking
      {"..", false, OsFailureKind::other, false, OsFailureKind::other},
      {"d/inner", false, OsFailureKind::other, false, OsFailureKind::other},
  };
  for (const auto& c : cases) {
    auto sub = dir->open_dir_no_follow(c.name);
    EXPECT_EQ(sub.ok(), c.folder_ok) << c.name;
    if (!sub.ok() && !c.folder_ok) {
      EXPECT_EQ(sub.failure().kind, c.folder_failure) << c.name;
    }
    auto file = dir->open_file_no_follow(c.name);
    EXPECT_EQ(file.ok(), c.file_ok) << c.name;
    if (!file.ok() && !c.file_ok) {
      EXPECT_EQ(file.failure().kind, c.file_failure) << c.name;
    }
  }
  auto pipe = dir->open_file_no_follow("pipe");
  ASSERT_TRUE(pipe.ok());
  EXPECT_EQ(*pipe->type(), EntryType::other);
}

TEST_F(DirHandleTest, ParentAndSameFolderFollowTheRealLocation) {
  auto dir = DirHandle::open(base_, DirHandle::Access::walk);
  ASSERT_TRUE(dir.ok());
  auto via_link = dir->open_dir("dir-link", DirHandle::Access::walk);
  ASSERT_TRUE(via_link.ok());
  auto direct = dir->open_dir("d", DirHandle::Access::walk);
  ASSERT_TRUE(direct.ok());
  EXPECT_TRUE(via_link->same_folder(*direct));
  auto parent = via_link->open_parent();
  ASSERT_TRUE(parent.ok());
  EXPECT_TRUE(parent->same_folder(*dir));
  EXPECT_FALSE(direct->same_folder(*dir));
}

TEST_F(DirHandleTest, EntriesTypesAndBoundedReads) {
  auto dir = DirHandle::open(base_, DirHandle::Access::list);
  ASSERT_TRUE(dir.ok());
  auto names = dir->entry_names();
  ASSERT_TRUE(names.ok());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"d", "dangling", "dir-link", "f", "file-link", "pipe"}));
  EXPECT_EQ(*dir->entry_type("dir-link", false), EntryType::link);
  EXPECT_EQ(*dir->entry_type("dir-link", true), EntryType::directory);
  EXPECT_EQ(dir->entry_type("dangling", true).failure().kind, OsFailureKind::not_found);

  for (std::uint64_t limit : {0, 3, 10, 11, 1000}) {
    auto f = dir->open_file_no_follow("f");
    ASSERT_TRUE(f.ok());
    auto bytes = f->read_at_most(limit);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), std::string("0123456789").substr(0, limit)) << limit;
  }
}

}  // namespace
}  // namespace calverond::platform
