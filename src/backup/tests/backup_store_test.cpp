/*
 * Runs the store against real files in a temporary folder: saving, naming, pruning, listing,
 * reading and opening the folder. The time is passed into the calls that need one, so dates, name
 * clashes and ages are fixed by each test and do not depend on when it runs. Tests often plant
 * files directly and then call the store, since its answers come from the folder alone. Refusals
 * are compared by their text, and many tests also look at what is left on disk.
 */
#include "backup/backup_store.h"

#include <gtest/gtest.h>

#include "os_test_support.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "backup/tests/test_support.h"
#include "common/path_text.h"

namespace {

using namespace calverond::backup;
using backup_test::jst;
using backup_test::put;
using backup_test::slurp;
using calverond::Result;
using calverond::Status;
namespace fs = std::filesystem;

// A small text that passes the content check; only the object member data is required, and the
// other member is extra.
const std::string kJson = R"({"format":"calverond-backup","data":{"companies":[]}})";

class BackupStoreTest : public backup_test::TempAppData {
 protected:
  // Wraps the path in the form the store takes, which could also carry the reason for a missing
  // folder.
  Result<fs::path> app() const { return app_; }

  // Files with a valid name in the folder, sorted by name.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    // With the error code a missing folder gives an empty loop and no exception, so this also
    // works before the first save.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(backups_, ec))
      if (check_backup_name(e.path().filename().string())) out.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to make comparisons stable.
    std::sort(out.begin(), out.end());
    return out;
  }
  // The contents are just two bytes and would not pass a save's check. That does not matter here,
  // because pruning and listing go by name.
  void make_files(const std::vector<std::string>& files) {
    fs::create_directories(backups_);
    for (const auto& f : files) put(backups_ / f, "{}");
  }
};

TEST_F(BackupStoreTest, SavesTheTextByteForByteUnderATimeName) {
  // Unusual spacing, CRLF, escapes and long decimals must survive: the file
  // holds what was sent, never a re-serialisation.
  const std::string text = "{ \"data\" : {\"会社\":[1.50, 1e3, \"\\u00e9\"]},\r\n  \"z\":[ ] }\r\n";
  auto r = backup_save(app(), "delete-worker", text, jst(2026, 5, 1, 14, 30, 15, 123));
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->saved);
  EXPECT_EQ(r->name, "before-delete-worker_2026-05-01_143015123.json");
  EXPECT_TRUE(r->removed.empty());
  EXPECT_EQ(slurp(backups_ / r->name), text);
  EXPECT_EQ(names(), std::vector<std::string>{r->name});
  EXPECT_FALSE(fs::exists(backups_ / (r->name + ".tmp")));
}

TEST_F(BackupStoreTest, DailyCopyIsSavedOncePerDay) {
  const auto morning = jst(2026, 5, 1, 8, 0, 0);
  auto needed = backup_daily_needed(app(), morning);
  ASSERT_TRUE(needed);
  EXPECT_TRUE(*needed);

  auto first = backup_save(app(), "daily", kJson, morning);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->saved);
  EXPECT_EQ(first->name, "daily_2026-05-01.json");

  // Uses another text at the last millisecond of the same day. The answer must name the existing
  // copy, and the file must still hold the morning's text.
  auto second = backup_save(app(), "daily", R"({"data":{"other":1}})", jst(2026, 5, 1, 23, 59, 59, 999));
  ASSERT_TRUE(second) << second.error();
  EXPECT_FALSE(second->saved);
  EXPECT_EQ(second->name, "daily_2026-05-01.json");
  EXPECT_TRUE(second->removed.empty());
  EXPECT_EQ(slurp(backups_ / "daily_2026-05-01.json"), kJson);

  EXPECT_FALSE(*backup_daily_needed(app(), jst(2026, 5, 1, 23, 59, 59)));
  // The day changes at local midnight: one second after the last question the copy of 1 May no
  // longer counts.
  EXPECT_TRUE(*backup_daily_needed(app(), jst(2026, 5, 2, 0, 0, 0)));
}

TEST_F(BackupStoreTest, SavesInTheSameMillisecondGetDistinctNames) {
  // Starting at 998 makes the third save carry over: 15.998 and 15.999 are taken, so the next name
  // is 16.000 and not a four-digit millisecond.
  const auto t = jst(2026, 5, 1, 14, 30, 15, 998);
  std::vector<std::string> got;
  for (int i = 0; i < 3; ++i) {
    auto r = backup_save(app(), "delete-worker", kJson, t);
    ASSERT_TRUE(r) << r.error();
    got.push_back(r->name);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"before-delete-worker_2026-05-01_143015998.json",
                                           "before-delete-worker_2026-05-01_143015999.json",
                                           "before-delete-worker_2026-05-01_143016000.json"}));
  // Another kind at the same moment does not collide.
  auto other = backup_save(app(), "import", kJson, t);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->name, "before-import_2026-05-01_143015998.json");
}

TEST_F(BackupStoreTest, GivesUpAfterAThousandTakenNames) {
  const auto t = jst(2026, 5, 1, 14, 30, 15, 0);
  std::vector<std::string> taken;
  // Fills the names from 15.000 to 15.999, which are all the candidates that a save at this time
  // tries.
  for (int ms = 0; ms < 1000; ++ms) taken.push_back(before_backup_name("import", t + std::chrono::milliseconds(ms)));
  make_files(taken);
  auto r = backup_save(app(), "import", kJson, t);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "バックアップの名前を決められません（同じ時刻の控えが多すぎます）");

  // With one more free millisecond the 1000th candidate is used.
  fs::remove(backups_ / taken.back());
  auto ok = backup_save(app(), "import", kJson, t);
  ASSERT_TRUE(ok) << ok.error();
  // The freed name lies 999 milliseconds after the requested time, which shows that the search
  // reaches its last step.
  EXPECT_EQ(ok->name, taken.back());
}

TEST_F(BackupStoreTest, RefusesBadKindsAndContentWithoutWritingAnything) {
  // The text is a std::string because some cases contain a NUL byte, where a plain C string would
  // end and lose the rest.
  struct Case {
    std::string kind;
    std::string json;
    std::string error;
  };
  const Case cases[] = {
      {"backup", kJson, "バックアップの種類が正しくありません（backup）"},
      {"", kJson, "バックアップの種類が正しくありません（）"},
      {"Daily", kJson, "バックアップの種類が正しくありません（Daily）"},
      {"../import", kJson, "バックアップの種類が正しくありません（../import）"},
      {"import/x", kJson, "バックアップの種類が正しくありません（import/x）"},
      {"before-import", kJson, "バックアップの種類が正しくありません（before-import）"},
      {"import", "not json", "バックアップの中身が JSON として読めません"},
      {"import", "", "バックアップの中身が JSON として読めません"},
      {"import", R"({"data":{}} x)", "バックアップの中身が JSON として読めません"},
      {"import", R"({"data":{})", "バックアップの中身が JSON として読めません"},
      {"import", "\xEF\xBB\xBF" + kJson, "バックアップの中身が JSON として読めません"},
      // The JSON parser stops at a NUL byte; what follows must not slip in.
      {"daily", std::string(R"({"data":{}})") + '\0' + "garbage", "バックアップの中身が JSON として読めません"},
      {"import", std::string(R"({"data":{}})") + '\0', "バックアップの中身が JSON として読めません"},
      {"import", std::string(R"({"data":{"a":")") + '\0' + R"("}})", "バックアップの中身が JSON として読めません"},
      {"import", "[]", "バックアップの中身に data がありません"},
      {"import", "{}", "バックアップの中身に data がありません"},
      {"import", R"({"data":[]})", "バックアップの中身に data がありません"},
      {"import", R"({"data":null})", "バックアップの中身に data がありません"},
      {"import", R"({"x":{"data":{}}})", "バックアップの中身に data がありません"},
      {"import", R"([{"data":{}}])", "バックアップの中身に data がありません"},
      // A repeated member counts as its last occurrence.
      {"daily", R"({"data":{},"data":1})", "バックアップの中身に data がありません"},
  };
  for (const Case& c : cases) {
    auto r = backup_save(app(), c.kind, c.json, jst(2026, 5, 1, 12));
    ASSERT_FALSE(r) << c.kind << " " << c.json;
    EXPECT_EQ(r.error(), c.error) << c.kind << " " << c.json;
  }
  // The refusals come before the folder is created, so a rejected save leaves no trace on disk.
  EXPECT_FALSE(fs::exists(backups_));

  // The first data is a number and the one inside x lies a level deeper. Only the last top-level
  // one decides, and it is an object.
  auto last_wins = backup_save(app(), "import", R"({"data":1,"x":{"data":2},"data":{}})", jst(2026, 5, 1, 12));
  EXPECT_TRUE(last_wins) << last_wins.error();
}

TEST_F(BackupStoreTest, DeepNestingIsNotAStackOverflow) {
  // A reader that calls itself for each level would need 200000 nested calls here. The brackets
  // are balanced, so the text is valid and must be saved, not merely refused without a crash.
  std::string deep = R"({"data":{},"x":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
  auto r = backup_save(app(), "import", deep, jst(2026, 5, 1, 12));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(slurp(backups_ / r->name), deep);
}

TEST_F(BackupStoreTest, RetentionKeepsTheNewestOfEachGroup) {
  // Builds names for consecutive days, the oldest first, so the start of each list is what pruning
  // should take.
  auto dailies = [](int from, int count) {
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i) {
      char buf[40];
      std::snprintf(buf, sizeof buf, "daily_2026-03-%02d.json", from + i);
      v.push_back(buf);
    }
    return v;
  };
  // All copies are from noon, one per day. Cases that mix kinds within one group use different
  // days, so their age order has no ties.
  auto befores = [](const std::string& kind, int from, int count) {
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i) {
      char buf[80];
      std::snprintf(buf, sizeof buf, "before-%s_2026-04-%02d_120000000.json", kind.c_str(), from + i);
      v.push_back(buf);
    }
    return v;
  };
  auto cat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* label;
    std::vector<std::string> existing;
    std::string kind;
    std::vector<std::string> removed;  // in the order answered
  };
  // Later than every planted copy, so the new file is also the newest.
  const auto t = jst(2026, 5, 1, 12);
  // The limits apply to the copies beside the new one. With 15 daily files and a limit of 14, only
  // 1 March goes. With 22 restore copies and a limit of 20, two go, and the answer lists the newer
  // one first: 2 April before 1 April. Restore copies have a limit of their own; the remaining
  // kinds share one.
  const Case cases[] = {
      {"15 daily + new daily", dailies(1, 15), "daily", {"daily_2026-03-01.json"}},
      {"20 other + new import: the new one is never counted",
       cat(befores("import", 1, 10), befores("delete-worker", 11, 10)),
       "import",
       {}},
      {"21 other + new import",
       cat(befores("delete-company", 1, 1), cat(befores("import", 2, 10), befores("delete-worker", 12, 10))),
       "import",
       {"before-delete-company_2026-04-01_120000000.json"}},
      {"22 before-restore + new restore",
       befores("restore", 1, 22),
       "restore",
       {"before-restore_2026-04-02_120000000.json", "before-restore_2026-04-01_120000000.json"}},
      {"restore copies do not count against other kinds",
       cat(befores("restore", 1, 20), befores("import", 1, 20)),
       "delete-sample",
       {}},
      {"every group over its limit: daily first, then restore, then the others",
       cat(dailies(1, 16), cat(befores("restore", 1, 21), befores("remove-company", 1, 21))),
       "import",
       {"daily_2026-03-02.json", "daily_2026-03-01.json", "before-restore_2026-04-01_120000000.json",
        "before-remove-company_2026-04-01_120000000.json"}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty folder; copies left by the case before would change the
    // counts.
    fs::remove_all(backups_);
    make_files(c.existing);
    // Files without a valid name are never pruned.
    put(backups_ / "notes.json", "x");
    auto r = backup_save(app(), c.kind, kJson, t);
    ASSERT_TRUE(r) << c.label << ": " << r.error();
    EXPECT_EQ(r->removed, c.removed) << c.label;
    for (const auto& gone : c.removed) EXPECT_FALSE(fs::exists(backups_ / gone)) << c.label << " " << gone;
    // One file is added and the reported ones are gone. A copy deleted without being reported
    // would make this count too small.
    EXPECT_EQ(names().size(), c.existing.size() + 1 - c.removed.size()) << c.label;
    EXPECT_TRUE(fs::exists(backups_ / r->name)) << c.label;
    EXPECT_TRUE(fs::exists(backups_ / "notes.json")) << c.label;
  }
}

TEST_F(BackupStoreTest, TheFileJustSavedSurvivesEvenWhenItIsTheOldest) {
  std::vector<std::string> newer;
  // These 20 copies fill the shared limit and are all a month newer than the file saved below. If
  // that file were counted too, it would be the oldest of 21 and be pruned at once.
  for (int i = 0; i < 20; ++i) newer.push_back(before_backup_name("import", jst(2026, 6, 1, 12, 0, i)));
  make_files(newer);
  auto r = backup_save(app(), "delete-project", kJson, jst(2026, 5, 1, 12));
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->removed.empty());
  EXPECT_EQ(names().size(), 21u);
}

TEST_F(BackupStoreTest, AtMost55CopiesRemainAfterASave) {
  std::vector<std::string> many;
  // Plants 30 copies in each of the three groups, 90 in all. The loop counter goes into the
  // seconds or the day to keep the names distinct.
  for (int i = 0; i < 30; ++i) {
    many.push_back(before_backup_name("restore", jst(2026, 4, 1, 12, 0, i)));
    many.push_back(before_backup_name("delete-worker", jst(2026, 4, 1, 12, 1, i)));
    char buf[40];
    std::snprintf(buf, sizeof buf, "daily_2026-01-%02d.json", i + 1);
    many.push_back(buf);
  }
  make_files(many);
  auto r = backup_save(app(), "import", kJson, jst(2026, 5, 1, 12));
  ASSERT_TRUE(r);
  // The limits keep 14 + 20 + 20 = 54 of the 90, so 36 go; with the new file 55 remain.
  EXPECT_EQ(r->removed.size(), 90u - 54u);
  EXPECT_EQ(names().size(), 55u);
}

TEST_F(BackupStoreTest, StaleTemporaryFilesAreRemovedAndReported) {
  const auto now = jst(2026, 5, 1, 12);
  make_files({"daily_2026-04-01.json"});
  // The age is set against the test's own time, because the store measures it from the time it is
  // given. The write time must be set after the content, since writing would renew it, and
  // last_write_time needs the file clock's form of the time.
  auto touch = [&](const std::string& name, std::chrono::seconds age) {
    put(backups_ / name, "partial");
    fs::last_write_time(backups_ / name, std::chrono::file_clock::from_sys(now - age));
  };
  touch("before-import_2026-05-01_101010123.json.tmp", std::chrono::seconds(61));
  touch("daily_2026-04-29.json.0a1b2c3d.tmp", std::chrono::seconds(61));   // as the writer names them
  // Has seven characters between .json and .tmp where the name above has eight. Its age of an hour
  // does not make up for that.
  touch("daily_2026-04-28.json.0a1b2c3.tmp", std::chrono::seconds(3600));  // not its form
  // The limit itself counts as stale: 60 seconds is removed, while 59 on the next line is kept.
  touch("daily_2026-04-30.json.tmp", std::chrono::seconds(60));
  touch("before-import_2026-05-01_115959000.json.tmp", std::chrono::seconds(59));     // a save still writing
  // A write time ahead of the clock gives a negative age, which is below the limit, so the file
  // stays.
  touch("before-import_2026-05-01_120001000.json.tmp", std::chrono::seconds(-3600));  // from the future
  // Old enough, but what stands before .tmp is not a valid backup name, so neither of these two
  // belongs to the store.
  touch("notes.tmp", std::chrono::seconds(3600));
  touch("notes.json.tmp", std::chrono::seconds(3600));
  // A folder with a fitting name and an age of one hour, so only its being no regular file keeps
  // it.
  fs::create_directory(backups_ / "daily_2026-01-01.json.tmp");
  calverond::test_support::set_write_time(backups_ / "daily_2026-01-01.json.tmp", now - std::chrono::hours(1));

  auto r = backup_save(app(), "delete-company", kJson, now);
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> removed = r->removed;
  // The order among temporary files is not part of this test, so the list is sorted before it is
  // compared.
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"before-import_2026-05-01_101010123.json.tmp",
                                               "daily_2026-04-29.json.0a1b2c3d.tmp", "daily_2026-04-30.json.tmp"}));
  for (const char* kept :
       {"daily_2026-04-28.json.0a1b2c3.tmp", "before-import_2026-05-01_115959000.json.tmp",
        "before-import_2026-05-01_120001000.json.tmp", "notes.tmp", "notes.json.tmp", "daily_2026-01-01.json.tmp"})
    EXPECT_TRUE(fs::exists(backups_ / kept)) << kept;
}

TEST_F(BackupStoreTest, PrunedCopiesComeBeforeRemovedTemporaryFiles) {
  const auto now = jst(2026, 5, 1, 12);
  std::vector<std::string> days;
  // One daily copy more than the limit of 14, so the save has a copy to prune as well as a
  // temporary file to clear.
  for (int d = 1; d <= 15; ++d) days.push_back(daily_backup_name(jst(2026, 3, d)));
  make_files(days);
  put(backups_ / "daily_2026-04-01.json.tmp", "x");
  fs::last_write_time(backups_ / "daily_2026-04-01.json.tmp",
                      std::chrono::file_clock::from_sys(now - std::chrono::hours(2)));
  auto r = backup_save(app(), "daily", kJson, now);
  ASSERT_TRUE(r);
  // Compared without sorting, because here the order of the two steps is what is tested.
  EXPECT_EQ(r->removed, (std::vector<std::string>{"daily_2026-03-01.json", "daily_2026-04-01.json.tmp"}));
}

TEST_F(BackupStoreTest, AFailedWriteLeavesNoFileUnderAValidName) {
  const auto t = jst(2026, 5, 1, 14, 30, 15, 123);
  fs::create_directories(backups_);
  if (auto why = calverond::test_support::FileSizeLimit::unsupported()) GTEST_SKIP() << *why;
  // Declared outside the block because the size limit must end before the checks run. It starts as
  // a success, so the failure seen afterwards can only come from the save.
  Result<BackupSaveResult> r = BackupSaveResult{};
  {
    // Writes stop after 4 KiB, as on a full disk.
    calverond::test_support::FileSizeLimit limit(4096);
    // Leading spaces are valid JSON, so the text passes the content check and the failure comes
    // from writing it, well beyond 4096 bytes.
    r = backup_save(app(), "import", std::string(200000, ' ') + kJson, t);
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            std::string("バックアップを書き込めません（") + calverond::test_support::FileSizeLimit::kRefusal + "）");
  // An empty folder shows more than a missing final name: the partly written temporary file was
  // removed as well.
  EXPECT_TRUE(fs::is_empty(backups_));
}

// Links planted under the temporary names a save might use never receive
// the copy: neither a link to a file elsewhere nor a dangling one.
TEST_F(BackupStoreTest, PlantedTemporaryLinksAreNotFollowed) {
  const auto t = jst(2026, 5, 1, 12);
  fs::create_directories(backups_);
  put(root_ / "victim.txt", "untouched");
  if (auto why = calverond::test_support::make_link(root_ / "victim.txt", backups_ / "daily_2026-05-01.json.tmp"))
    GTEST_SKIP() << *why;
  // The target does not exist. Opening the temporary file through this link would create it
  // outside the backups folder, which the checks below would notice.
  if (auto why = calverond::test_support::make_link(root_ / "created-outside.json",
                                                    backups_ / "before-import_2026-05-01_120000000.json.tmp"))
    GTEST_SKIP() << *why;
  ASSERT_TRUE(backup_save(app(), "daily", kJson, t));
  ASSERT_TRUE(backup_save(app(), "import", kJson, t));
  EXPECT_EQ(slurp(root_ / "victim.txt"), "untouched");
  EXPECT_FALSE(fs::exists(root_ / "created-outside.json"));
  // Together with the untouched victim file this shows that the final name holds a new file and
  // not the planted link moved into place.
  EXPECT_EQ(slurp(backups_ / "daily_2026-05-01.json"), kJson);
  EXPECT_EQ(slurp(backups_ / "before-import_2026-05-01_120000000.json"), kJson);
}

TEST_F(BackupStoreTest, ReadRefusesLinksPipesAndFoldersUnderValidNames) {
  fs::create_directories(backups_);
  // The target is a valid copy, so a refusal can only be due to the link and not to the content.
  put(root_ / "elsewhere.json", kJson);
  if (auto why = calverond::test_support::make_link(root_ / "elsewhere.json", backups_ / "daily_2026-05-01.json"))
    GTEST_SKIP() << *why;
  if (auto why = calverond::test_support::make_fifo(backups_ / "daily_2026-05-02.json")) GTEST_SKIP() << *why;
  fs::create_directory(backups_ / "daily_2026-05-03.json");
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"daily_2026-05-01.json", "バックアップを読めません（シンボリックリンクは読みません）"},
      // A pipe with no writer would block the read forever.
      {"daily_2026-05-02.json", "バックアップを読めません（通常のファイルではありません）"},
      {"daily_2026-05-03.json", "バックアップを読めません（通常のファイルではありません）"},
  };
  for (const auto& c : cases) {
    auto r = backup_read(app(), c.name);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST_F(BackupStoreTest, FolderThatCannotBeCreated) {
  fs::create_directories(app_);
  // An ordinary file takes up the folder's path, so creating the folder fails without any need to
  // change permissions.
  put(backups_, "a file where the folder should be");
  auto saved = backup_save(app(), "import", kJson, jst(2026, 5, 1, 12));
  ASSERT_FALSE(saved);
  // Only the start is compared, because the reason in the brackets comes from the system.
  EXPECT_EQ(saved.error().rfind("バックアップのフォルダを作れません（", 0), 0u) << saved.error();

  struct Recorder : calverond::platform::Launcher {
    int calls = 0;
    Status open_url(const std::string&) override { return calverond::ok_status(); }
    Status open_folder(const fs::path&) override {
      ++calls;
      return calverond::ok_status();
    }
  } launcher;
  auto opened = backup_open_folder(app(), launcher);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().rfind("バックアップのフォルダを作れません（", 0), 0u) << opened.error();
  // The folder is created before the launcher is asked, so a failure there must end the command
  // without a call.
  EXPECT_EQ(launcher.calls, 0);

  // A folder that cannot be read is reported, not shown as holding no copies.
  auto list = backup_list(app());
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().rfind("バックアップの一覧を読めません（", 0), 0u) << list.error();
}

TEST_F(BackupStoreTest, ListIsNewestFirstWithFieldsFromTheName) {
  make_files({"daily_2026-05-02.json", "before-restore_2026-05-01_235959999.json", "notes.json",
              "daily_2026-05-01.json.tmp", "before-import_2026-05-01_101010.json",
              "before-import_2026-05-01_101009999.json"});
  put(backups_ / "before-import_2026-05-02_080000000.json", std::string(1234, 'x'));
  // The folder and the link both carry dates in June and would head the list if they were taken as
  // copies.
  fs::create_directory(backups_ / "daily_2026-06-01.json");
  if (auto why =
          calverond::test_support::make_link(backups_ / "daily_2026-05-02.json", backups_ / "daily_2026-06-02.json"))
    GTEST_SKIP() << *why;

  auto list = backup_list(app());
  ASSERT_TRUE(list);
  std::vector<std::string> order;
  for (const auto& e : *list) order.push_back(e.name);
  // The daily copy of 2 May comes after that day's 08:00 copy because its key has no time, yet
  // before everything from 1 May. The six-digit name counts as 10:10:10.000, one millisecond newer
  // than 10:10:09.999.
  EXPECT_EQ(order, (std::vector<std::string>{
                       "before-import_2026-05-02_080000000.json",
                       "daily_2026-05-02.json",
                       "before-restore_2026-05-01_235959999.json",
                       "before-import_2026-05-01_101010.json",
                       "before-import_2026-05-01_101009999.json",
                   }));
  const BackupEntry& first = (*list)[0];
  EXPECT_EQ(first.kind, "before-import");
  EXPECT_EQ(first.taken_at, "2026-05-02 08:00:00");
  EXPECT_EQ(first.size, 1234u);
  EXPECT_EQ((*list)[1].kind, "daily");
  EXPECT_EQ((*list)[1].taken_at, "2026-05-02");
  EXPECT_EQ((*list)[1].size, 2u);
  EXPECT_EQ((*list)[3].taken_at, "2026-05-01 10:10:10");
}

TEST_F(BackupStoreTest, EqualSortKeysAreOrderedByNameDescending) {
  // All three have the sort key 2026-05-01101010000; the six-digit name gets its zeros from the
  // parser. Only the name is left to decide, and restore comes after import and delete-company in
  // the alphabet.
  make_files({"before-delete-company_2026-05-01_101010000.json", "before-import_2026-05-01_101010.json",
              "before-restore_2026-05-01_101010000.json"});
  auto list = backup_list(app());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].name, "before-restore_2026-05-01_101010000.json");
  EXPECT_EQ((*list)[1].name, "before-import_2026-05-01_101010.json");
  EXPECT_EQ((*list)[2].name, "before-delete-company_2026-05-01_101010000.json");
}

// Files a person put into the folder under Japanese names are not copies;
// listing and the clean-up after a save pass them by and leave them alone.
TEST_F(BackupStoreTest, FilesUnderJapaneseNamesAreLeftAlone) {
  const auto now = jst(2026, 5, 1, 12);
  make_files({"daily_2026-04-30.json"});
  // Goes through the helper because a path built from a narrow string is not read as UTF-8 on
  // every platform.
  const fs::path memo = backups_ / calverond::path_from_utf8("現場メモ.json");
  const fs::path temp = backups_ / calverond::path_from_utf8("写真.json.tmp");
  put(memo, "{}");
  put(temp, "x");
  // Two hours is well past the stale limit, so it is only the name that protects this file.
  fs::last_write_time(temp, std::chrono::file_clock::from_sys(now - std::chrono::hours(2)));
  auto list = backup_list(app());
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, "daily_2026-04-30.json");
  auto saved = backup_save(app(), "daily", kJson, now);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_TRUE(saved->removed.empty());
  EXPECT_TRUE(fs::exists(memo));
  EXPECT_TRUE(fs::exists(temp));
}

TEST_F(BackupStoreTest, ListingAMissingFolderIsEmptyAndCreatesNothing) {
  auto list = backup_list(app());
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
  auto needed = backup_daily_needed(app(), jst(2026, 5, 1));
  ASSERT_TRUE(needed);
  EXPECT_TRUE(*needed);
  // Both questions only read, so neither may create the application-data folder.
  EXPECT_FALSE(fs::exists(app_));
}

TEST_F(BackupStoreTest, ReadGivesTheTextOfValidNamesOnly) {
  const std::string text = "{\"data\":{\"名前\":\"山田\"}}\n";
  auto saved = backup_save(app(), "restore", text, jst(2026, 5, 1, 9));
  ASSERT_TRUE(saved);
  auto read = backup_read(app(), saved->name);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, text);

  fs::create_directories(app_);
  // This file really exists, so a name that led out of the backups folder would find something to
  // read. The refusals must therefore come from the name check and not from a missing file.
  put(app_ / "calverond.db", "secret");
  put(backups_ / "notes.json", "{}");
  for (const char* name : {"../calverond.db", "..\\calverond.db", "notes.json", "/etc/passwd",
                           "daily_2026-05-01.json/../../calverond.db", "daily_2026-05-01.json.tmp"}) {
    auto r = backup_read(app(), name);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error(), std::string("バックアップのファイル名が正しくありません（") + name + "）");
  }

  // The name is valid, so the call gets as far as the file system, and the error carries the
  // system's text instead of the complaint about the name.
  auto absent = backup_read(app(), "daily_2020-01-01.json");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error(), "バックアップを読めません（" + calverond::test_support::missing_file_text() + "）");

  // Neither 0xFF nor 0xFE can occur in UTF-8. The name is valid and the file exists, so the read
  // must fail on the content and not hand on a damaged text.
  put(backups_ / "daily_2020-01-02.json", "{\"data\":\"\xff\xfe\"}");
  auto damaged = backup_read(app(), "daily_2020-01-02.json");
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().rfind("バックアップを読めません（", 0), 0u) << damaged.error();
}

TEST_F(BackupStoreTest, UnknownAppDataFolderFailsEveryCommand) {
  const Result<fs::path> unknown = calverond::fail("ホームフォルダが分かりません");
  const std::string expected = "バックアップの保存先を特定できません（ホームフォルダが分かりません）";
  // Answers success to everything, so the failure of the open command can only come from the
  // unknown folder.
  struct NoLauncher : calverond::platform::Launcher {
    Status open_url(const std::string&) override { return calverond::ok_status(); }
    Status open_folder(const fs::path&) override { return calverond::ok_status(); }
  } launcher;
  EXPECT_EQ(backup_save(unknown, "daily", kJson, jst(2026, 5, 1)).error(), expected);
  // The folder is resolved before the kind is looked at.
  EXPECT_EQ(backup_save(unknown, "nonsense", kJson, jst(2026, 5, 1)).error(), expected);
  EXPECT_EQ(backup_list(unknown).error(), expected);
  EXPECT_EQ(backup_read(unknown, "daily_2026-05-01.json").error(), expected);
  EXPECT_EQ(backup_daily_needed(unknown, jst(2026, 5, 1)).error(), expected);
  EXPECT_EQ(backup_open_folder(unknown, launcher).error(), expected);
}

TEST_F(BackupStoreTest, OpenFolderCreatesItAndHandsItToTheFileManager) {
  // Notes the folder before it decides the answer, so a refused call is recorded too. Setting
  // refuse makes the following calls fail with that text.
  struct Recorder : calverond::platform::Launcher {
    std::vector<fs::path> folders;
    std::string refuse;
    Status open_url(const std::string&) override { return calverond::fail("unexpected"); }
    Status open_folder(const fs::path& folder) override {
      folders.push_back(folder);
      if (!refuse.empty()) return calverond::fail(refuse);
      return calverond::ok_status();
    }
  } launcher;

  auto opened = backup_open_folder(app(), launcher);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(fs::is_directory(backups_));
  EXPECT_EQ(launcher.folders, std::vector<fs::path>{backups_});

  // The folder exists by now, so only the launcher can fail. Its text must appear inside the
  // store's own message.
  launcher.refuse = "No such file or directory (os error 2)";
  auto refused = backup_open_folder(app(), launcher);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "フォルダを開けませんでした（No such file or directory (os error 2)）");
}

}  // namespace
