// Rotating copies of the whole database contents, kept as JSON files in the
// "backups" folder of the application-data folder. The user interface makes
// the JSON; the store names, writes, prunes, lists and reads the files. The
// folder is the store's whole state.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_name.h"
#include "common/result.h"
#include "platform/launcher.h"

namespace calverond::backup {

// How many copies survive a save, besides the file just saved.
inline constexpr size_t kKeepDaily = 14;
inline constexpr size_t kKeepBeforeRestore = 20;
inline constexpr size_t kKeepOther = 20;
// A temporary file left this long after its last write belongs to no save
// in progress any more.
inline constexpr std::chrono::seconds kStaleTempAge{60};
// A copy larger than this is not read back: no save through the user
// interface can carry one (its payload limit is the same).
inline constexpr std::uint64_t kMaxBackupReadBytes = 512ull * 1024 * 1024;

struct BackupSaveResult {
  bool saved = false;                // false: today's daily copy existed already
  std::string name;                  // the file saved, or the existing daily copy
  std::vector<std::string> removed;  // pruned copies, then stale temporary files
};

struct BackupEntry {
  std::string name;
  std::string kind;      // "daily" or "before-<kind>"
  std::string taken_at;  // from the name, local time
  std::uint64_t size = 0;
  std::string sort_key;  // not shown; see BackupName
};

// `app_data` is the application-data folder, or why it could not be found.
// `now` is the local clock's current time.

// Stores `json` unchanged as a new copy of `kind` ("daily" or one of
// kBeforeKinds). The text must be a JSON object with an object member "data".
// The file appears under its final name only when complete.
Result<BackupSaveResult> backup_save(const Result<std::filesystem::path>& app_data, std::string_view kind,
                                     std::string_view json, std::chrono::system_clock::time_point now);

// Whether `json` is a copy `backup_save` takes: strict JSON (no byte-order
// mark, no NUL) whose top level is an object with an object member "data".
Status check_backup_content(std::string_view json);

// Every file with a valid backup name, newest first; empty when the folder
// cannot be read.
Result<std::vector<BackupEntry>> backup_list(const Result<std::filesystem::path>& app_data);

// The text of one copy; only valid backup names are read, and only regular
// files (never through a link, never a pipe or device).
Result<std::string> backup_read(const Result<std::filesystem::path>& app_data, std::string_view name);

// True when today's daily copy does not exist yet.
Result<bool> backup_daily_needed(const Result<std::filesystem::path>& app_data,
                                 std::chrono::system_clock::time_point now);

// Creates the folder when missing and shows it in the file manager without
// waiting for it.
Status backup_open_folder(const Result<std::filesystem::path>& app_data, platform::Launcher& launcher);

}  // namespace calverond::backup
