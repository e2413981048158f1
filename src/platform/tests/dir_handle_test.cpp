/*
 * Exercises DirHandle on a real temporary folder: opening entries by name relative to an open
 * folder, telling links from their targets, climbing to the parent, listing names and reading a
 * bounded number of bytes. The fixture builds the folder afresh for each test and records the
 * names it should hold. Links and the pipe exist only where the system can make them, and checks
 * that depend on them are skipped elsewhere. A shared helper puts each name of a table through
 * both the folder open and the file open.
 */
#include "platform/dir_handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/path_text.h"
#include "os_test_support.h"

namespace calverond::platform {
namespace {

namespace fs = std::filesystem;

class DirHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = calverond::test_support::make_temp_dir("calverond-dirhandle");
    fs::create_directories(base_ / "d" / "inner");
    std::ofstream(base_ / "f") << "0123456789";
    std::ofstream(base_ / path_from_utf8("安全書類.txt")) << "書類";
    names_ = {"d", "f", "安全書類.txt"};
    // Holds the reason when links cannot be made and is empty on success, so a test can skip with
    // that text. Once the first link works, the other two are required to.
    no_links_ = calverond::test_support::make_link(base_ / "f", base_ / "file-link");
    if (!no_links_) {
      ASSERT_FALSE(calverond::test_support::make_link(base_ / "d", base_ / "dir-link", true));
      ASSERT_FALSE(calverond::test_support::make_link(base_ / "nowhere", base_ / "dangling"));
      names_.insert(names_.end(), {"dangling", "dir-link", "file-link"});
    }
    no_fifo_ = calverond::test_support::make_fifo(base_ / "pipe");
    if (!no_fifo_) names_.push_back("pipe");
    // The listing test sorts what it reads and compares it whole, so this list needs the same
    // order.
    std::sort(names_.begin(), names_.end());
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
  std::vector<std::string> names_;
  calverond::test_support::Unsupported no_links_, no_fifo_;
};

// What the two opens of one name should give. A failure kind counts only where its flag is false;
// rows that succeed leave it as {}.
struct OpenCase {
  const char* name;
  bool folder_ok;
  OsFailureKind folder_failure;
  bool file_ok;
  OsFailureKind file_failure;
};

void check_open_cases(const DirHandle& dir, std::initializer_list<OpenCase> cases) {
  for (const auto& c : cases) {
    auto sub = dir.open_dir_no_follow(c.name);
    EXPECT_EQ(sub.ok(), c.folder_ok) << c.name;
    // The kind is compared only for a failure that was expected; a wrong outcome is already
    // reported by the check above, and failure() is not asked of a success.
    if (!sub.ok() && !c.folder_ok) {
      EXPECT_EQ(sub.failure().kind, c.folder_failure) << c.name;
    }
    auto file = dir.open_file_no_follow(c.name);
    EXPECT_EQ(file.ok(), c.file_ok) << c.name;
    if (!file.ok() && !c.file_ok) {
      EXPECT_EQ(file.failure().kind, c.file_failure) << c.name;
    }
  }
}

TEST_F(DirHandleTest, OpeningPlainEntriesTellsWhatIsThere) {
  auto dir = DirHandle::open(base_, DirHandle::Access::list);
  ASSERT_TRUE(dir.ok()) << dir.failure().text;
  // A name must be a single entry of this folder: "d/inner" exists, yet it is refused as `other`,
  // like ".." and the empty name, and not reported as not_found.
  check_open_cases(*dir, {
                             {"d", true, {}, true, {}},  // a folder opens for reading too; callers check type()
                             {"f", false, OsFailureKind::not_directory, true, {}},
                             {"安全書類.txt", false, OsFailureKind::not_directory, true, {}},
                             {"missing", false, OsFailureKind::not_found, false, OsFailureKind::not_found},
                             {"..", false, OsFailureKind::other, false, OsFailureKind::other},
                             {"d/inner", false, OsFailureKind::other, false, OsFailureKind::other},
                             {"", false, OsFailureKind::other, false, OsFailureKind::other},
                         });
  auto folder = dir->open_file_no_follow("d");
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(*folder->type(), EntryType::directory);
  auto file = dir->open_file_no_follow("安全書類.txt");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(*file->type(), EntryType::regular);
  auto text = file->read_text_at_most(100);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "書類");
}

TEST_F(DirHandleTest, OpeningWithoutFollowingRefusesLinks) {
  if (no_links_) GTEST_SKIP() << *no_links_;
  auto dir = DirHandle::open(base_, DirHandle::Access::list);
  ASSERT_TRUE(dir.ok()) << dir.failure().text;
  // The link is reported before its target matters: "dangling" gives is_link, not not_found, and
  // "file-link" gives is_link, not not_directory, even when opened as a folder.
  check_open_cases(*dir, {
                             {"file-link", false, OsFailureKind::is_link, false, OsFailureKind::is_link},
                             {"dir-link", false, OsFailureKind::is_link, false, OsFailureKind::is_link},
                             {"dangling", false, OsFailureKind::is_link, false, OsFailureKind::is_link},
                         });
  // The second argument says whether a link is followed. Followed, "dangling" is not_found
  // although the entry itself exists.
  EXPECT_EQ(*dir->entry_type("dir-link", false), EntryType::link);
  EXPECT_EQ(*dir->entry_type("dir-link", true), EntryType::directory);
  EXPECT_EQ(dir->entry_type("dangling", true).failure().kind, OsFailureKind::not_found);
}

TEST_F(DirHandleTest, APipeOpensWithoutBlocking) {
  if (no_fifo_) GTEST_SKIP() << *no_fifo_;
  auto dir = DirHandle::open(base_, DirHandle::Access::list);
  ASSERT_TRUE(dir.ok()) << dir.failure().text;
  // Opening a FIFO for reading normally waits for a writer, and none comes here: an open that
  // blocked would hang this test rather than fail it.
  check_open_cases(*dir, {{"pipe", false, OsFailureKind::not_directory, true, {}}});
  auto pipe = dir->open_file_no_follow("pipe");
  ASSERT_TRUE(pipe.ok());
  EXPECT_EQ(*pipe->type(), EntryType::other);
}

TEST_F(DirHandleTest, ParentAndSameFolderFollowTheRealLocation) {
  auto dir = DirHandle::open(base_, DirHandle::Access::walk);
  ASSERT_TRUE(dir.ok());
  auto inner = dir->open_dir("d", DirHandle::Access::walk);
  ASSERT_TRUE(inner.ok());
  auto back = inner->open_parent();
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(back->same_folder(*dir));
  // What stands above needs no links, so it is checked before the skip.
  if (no_links_) GTEST_SKIP() << *no_links_;
  auto via_link = dir->open_dir("dir-link", DirHandle::Access::walk);
  ASSERT_TRUE(via_link.ok());
  auto direct = dir->open_dir("d", DirHandle::Access::walk);
  ASSERT_TRUE(direct.ok());
  // Both handles lead to base_/d, one through the link: sameness goes by the folder reached, not
  // by the name used.
  EXPECT_TRUE(via_link->same_folder(*direct));
  auto parent = via_link->open_parent();
  ASSERT_TRUE(parent.ok());
  EXPECT_TRUE(parent->same_folder(*dir));
  // A folder and its parent must differ, or the checks above would also pass with a comparison
  // that is always true.
  EXPECT_FALSE(direct->same_folder(*dir));
}

TEST_F(DirHandleTest, EntriesTypesAndBoundedReads) {
  auto dir = DirHandle::open(base_, DirHandle::Access::list);
  ASSERT_TRUE(dir.ok());
  auto names = dir->entry_names();
  ASSERT_TRUE(names.ok());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, names_);
  EXPECT_EQ(*dir->entry_type("d", false), EntryType::directory);
  EXPECT_EQ(*dir->entry_type("安全書類.txt", true), EntryType::regular);
  EXPECT_EQ(dir->entry_type("missing", false).failure().kind, OsFailureKind::not_found);

  // "f" holds ten bytes, so the limits fall below, at and past its size: 0 gives nothing, 3 gives
  // "012", and 11 gives all ten without an error for the shortfall. The file is opened anew for
  // each limit so that each read starts at the first byte.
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
