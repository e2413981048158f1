// The names of backup files. They are the only names the store writes, lists
// or reads, so checking a name also keeps every path inside the folder.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace calverond::backup {

// The kinds of copy besides "daily", each named after the operation it
// precedes. A file of kind K is listed as "before-K".
inline constexpr std::array<std::string_view, 12> kBeforeKinds = {
    "import",
    "restore",
    "delete-worker",
    "delete-sample",
    "delete-company",
    "delete-project",
    "remove-company",
    "delete-custom-doc",
    "delete-sign-preset",
    "delete-master-record",
    "delete-project-record",
    "refresh-company-record",
};

bool is_backup_kind(std::string_view kind);

// What a valid name tells.
struct BackupName {
  std::string kind;      // "daily" or "before-" + kind
  std::string taken_at;  // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"
  // Orders copies by time: the date alone for a daily copy, else the date and
  // the time digits padded to 9 with "0", so a day's other copies sort after
  // (are newer than) that day's daily copy.
  std::string sort_key;
};

// A valid name is "daily_<date>.json" or "before-<kind>_<date>_<digits>.json"
// with 6 or 9 time digits; <date> is 4 digits, "-", 2 digits, "-", 2 digits
// (not checked as a calendar date). Anything else, paths included, is refused.
std::optional<BackupName> check_backup_name(std::string_view name);

// "daily_2026-05-01.json" for the local date of `now`.
std::string daily_backup_name(std::chrono::system_clock::time_point now);
// "before-<kind>_2026-05-01_143015123.json" for the local time of `now`.
std::string before_backup_name(std::string_view kind, std::chrono::system_clock::time_point now);

}  // namespace calverond::backup
