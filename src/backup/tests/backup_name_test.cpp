/*
 * Checks both directions of the naming rule: check_backup_name takes a file name apart into kind,
 * shown time and sort key, or refuses it, and the two name makers build names from a point in
 * time. The parsing tests need no clock or folder. The last test depends on the process's time
 * zone, which it sets itself and puts back to Tokyo at the end.
 */
#include "backup/backup_name.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include "os_test_support.h"

#include "backup/tests/test_support.h"

namespace {

using backup_test::jst;
using calverond::backup::before_backup_name;
using calverond::backup::check_backup_name;
using calverond::backup::daily_backup_name;

// One accepted name with the three fields that the parser must produce from it.
struct Valid {
  const char* name;
  const char* kind;
  const char* taken_at;
  const char* sort_key;
};

TEST(BackupName, ValidNamesGiveKindTimeAndSortKey) {
  // The sort key is the date with the time digits joined on directly. A daily key is therefore the
  // beginning of any other key from the same day and sorts as older than those copies.
  const Valid cases[] = {
      {"daily_2026-05-01.json", "daily", "2026-05-01", "2026-05-01"},
      {"before-delete-worker_2026-05-01_143015123.json", "before-delete-worker", "2026-05-01 14:30:15",
       "2026-05-01143015123"},
      // Six time digits: listed to the second, sorted as if the milliseconds were 000.
      {"before-import_2026-05-01_101010.json", "before-import", "2026-05-01 10:10:10", "2026-05-01101010000"},
      {"before-refresh-company-record_2030-12-31_235959999.json", "before-refresh-company-record",
       "2030-12-31 23:59:59", "2030-12-31235959999"},
      // The date's digits are not checked as a calendar date.
      {"daily_9999-99-99.json", "daily", "9999-99-99", "9999-99-99"},
  };
  for (const Valid& c : cases) {
    auto parsed = check_backup_name(c.name);
    ASSERT_TRUE(parsed) << c.name;
    EXPECT_EQ(parsed->kind, c.kind) << c.name;
    EXPECT_EQ(parsed->taken_at, c.taken_at) << c.name;
    EXPECT_EQ(parsed->sort_key, c.sort_key) << c.name;
  }
}

TEST(BackupName, EveryKindIsAccepted) {
  // Loops over the store's own list, so a kind added there is tested here without a change.
  for (auto kind : calverond::backup::kBeforeKinds) {
    const std::string name = "before-" + std::string(kind) + "_2026-05-01_101010123.json";
    auto parsed = check_backup_name(name);
    ASSERT_TRUE(parsed) << name;
    EXPECT_EQ(parsed->kind, "before-" + std::string(kind));
  }
}

TEST(BackupName, RefusesEverythingElse) {
  // Many entries break one rule of an otherwise valid name. Six and nine time digits are taken, so
  // seven, eight and ten stand here; before-backup has the right shape but an unknown kind.
  const char* cases[] = {
      "",
      ".json",
      "notes.json",
      "../calverond.db",
      "..\\calverond.db",
      "../backups/daily_2026-05-01.json",
      "sub/daily_2026-05-01.json",
      "daily_2026-05-01.json/..",
      "/etc/daily_2026-05-01.json",
      "daily_2026-05-01.JSON",
      "daily_2026-05-01.json.tmp",
      "daily_2026-5-01.json",
      "daily_2026-05-011.json",
      "daily_2026/05/01.json",
      "daily_..........json",
      "before-daily_2026-05-01_101010123.json",
      "before-backup_2026-05-01_101010123.json",
      "before-import_2026-05-01_1010101.json",
      "before-import_2026-05-01_10101012.json",
      "before-import_2026-05-01_1010101234.json",
      "before-import_2026-05-01_10101a123.json",
      "before-import_2026-05-01-101010123.json",
      "before-import_2026-05-01.json",
      "before-import__2026-05-01_101010123.json",
      "before-Import_2026-05-01_101010123.json",
      "before-import_2026-05-01_101010123.json ",
  };
  for (const char* name : cases) EXPECT_FALSE(check_backup_name(name)) << '"' << name << '"';
}

TEST(BackupName, NamesUseTheLocalClockWithMilliseconds) {
  calverond::test_support::set_time_zone("Asia/Tokyo");
  const auto t = jst(2026, 5, 1, 14, 30, 15, 7);
  EXPECT_EQ(daily_backup_name(t), "daily_2026-05-01.json");
  // Milliseconds are padded to three digits, so 7 becomes 007; without that the name would have a
  // digit count that the parser refuses.
  EXPECT_EQ(before_backup_name("delete-worker", t), "before-delete-worker_2026-05-01_143015007.json");
  // Early in the Japanese morning it is still the previous day in UTC.
  const auto early = jst(2026, 5, 1, 5, 0, 0, 999);
  EXPECT_EQ(daily_backup_name(early), "daily_2026-05-01.json");
  if (auto why = calverond::test_support::set_time_zone("UTC")) GTEST_SKIP() << *why;
  // 05:00 in Tokyo is 20:00 UTC on the day before, so the same instant gives another date in both
  // kinds of name.
  EXPECT_EQ(daily_backup_name(early), "daily_2026-04-30.json");
  EXPECT_EQ(before_backup_name("import", early), "before-import_2026-04-30_200000999.json");
  // The zone belongs to the whole process, so tests that run later would otherwise see UTC.
  calverond::test_support::set_time_zone("Asia/Tokyo");
}

}  // namespace
