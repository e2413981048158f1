// A save killed at any moment leaves either the complete new copy or no new
// file under a valid backup name; the next save clears what was left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "backup/backup_store.h"
#include "backup/tests/test_support.h"

namespace {

using namespace calverond::backup;
using backup_test::jst;
using backup_test::slurp;
namespace fs = std::filesystem;

class BackupCrashTest : public backup_test::TempAppData {};

// About 64 MiB of JSON, large enough that a kill lands inside the write.
std::string large_backup() {
  std::string row = R"({"id":1,"name":"山田 太郎","note":")" + std::string(1000, 'x') + R"("},)";
  std::string text = R"({"format":"calverond-backup","data":{"workers":[)";
  text.reserve(64u << 20);
  while (text.size() < (64u << 20)) text += row;
  text.pop_back();
  text += "]}}";
  return text;
}

off_t size_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(BackupCrashTest, KilledSaveLeavesTheWholeCopyOrNothing) {
  const std::string text = large_backup();
  const auto when = jst(2026, 5, 1, 14, 30, 15, 123);
  const std::string name = "before-import_2026-05-01_143015123.json";
  // Kill once the temporary file holds this many bytes (the whole text: while
  // it is flushed or renamed); the last threshold is never reached, so that
  // round kills as soon as the final name appears, during the pruning.
  const off_t whole = static_cast<off_t>(text.size());
  const off_t thresholds[] = {0, 1 << 20, 16 << 20, 48 << 20, whole, whole + 1};

  int complete = 0, nothing = 0;
  for (off_t threshold : thresholds) {
    fs::remove_all(app_);
    fs::create_directories(backups_);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto r = backup_save(app_, "import", text, when);
      _exit(r ? 0 : 1);
    }
    // Wait until the save has reached the threshold (or finished), then kill.
    int status = 0;
    bool exited = false;
    while (!exited) {
      const off_t temp = size_of(backups_ / (name + ".tmp"));
      if (temp >= threshold || size_of(backups_ / name) >= 0) break;
      exited = waitpid(child, &status, WNOHANG) == child;
      if (!exited) usleep(100);
    }
    if (!exited) {
      kill(child, SIGKILL);
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }

    std::vector<std::string> valid;
    for (const auto& e : fs::directory_iterator(backups_))
      if (check_backup_name(e.path().filename().string())) valid.push_back(e.path().filename().string());
    if (valid.empty()) {
      ++nothing;
    } else {
      ASSERT_EQ(valid, std::vector<std::string>{name}) << "threshold " << threshold;
      ASSERT_EQ(fs::file_size(backups_ / name), text.size()) << "threshold " << threshold;
      ASSERT_TRUE(slurp(backups_ / name) == text) << "threshold " << threshold;
      ++complete;
    }

    // A later save removes the left-over temporary file once it is stale,
    // and a left-over never blocks the next save.
    const bool leftover = fs::exists(backups_ / (name + ".tmp"));
    auto later =
        backup_save(app_, "import", R"({"data":{}})", std::chrono::system_clock::now() + std::chrono::minutes(2));
    ASSERT_TRUE(later) << later.error();
    EXPECT_FALSE(fs::exists(backups_ / (name + ".tmp")));
    if (leftover) {
      EXPECT_EQ(later->removed, std::vector<std::string>{name + ".tmp"});
    }
  }
  // The last round waits for the final name, so at least one copy is whole.
  // How many earlier rounds died before the rename depends on the scheduler
  // (normally all of them); it is recorded, not asserted.
  EXPECT_GE(complete, 1);
  RecordProperty("complete", complete);
  RecordProperty("nothing", nothing);
}

}  // namespace
