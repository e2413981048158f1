#include "backup/backup_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "common/path_text.h"
#include "common/utf8.h"
#include "platform/atomic_file.h"
#include "platform/dir_handle.h"
#include "platform/os_error.h"

namespace calverond::backup {
namespace fs = std::filesystem;
using std::chrono::system_clock;

namespace {

constexpr int kMaxNameAttempts = 1000;
constexpr std::string_view kLinkRefusal = "シンボリックリンクは読みません";
constexpr std::string_view kNotRegularRefusal = "通常のファイルではありません";
constexpr std::string_view kTooLargeRefusal = "ファイルが大きすぎます";

std::string in_brackets(std::string_view prefix, std::string_view detail) {
  return std::string(prefix) + "（" + std::string(detail) + "）";
}

Result<fs::path> backups_dir(const Result<fs::path>& app_data) {
  if (!app_data) return fail(in_brackets("バックアップの保存先を特定できません", app_data.error()));
  return *app_data / "backups";
}

// A temporary file of a save: "<backup name>.<8 hex digits>.tmp" as the
// writer makes it, or "<backup name>.tmp" left by an older version.
bool is_backup_temp_name(std::string_view name) {
  if (name.size() <= 4 || name.substr(name.size() - 4) != ".tmp") return false;
  const std::string_view stem = name.substr(0, name.size() - 4);
  if (check_backup_name(stem)) return true;
  const std::size_t dot = stem.rfind('.');
  return dot != std::string_view::npos && check_backup_name(stem.substr(0, dot)) &&
         platform::is_atomic_temp_name(name, stem.substr(0, dot));
}

bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Every regular file with a valid name, newest first. A folder that cannot be
// read (not created yet, no permission) lists as empty.
// The copies in the folder, newest first. A folder that does not exist yet
// holds none; any other failure to read it is reported in `ec`, so that an
// unreadable folder is never shown as an empty one.
std::vector<BackupEntry> list_dir(const fs::path& dir, std::error_code& ec) {
  std::vector<BackupEntry> entries;
  ec.clear();
  fs::directory_iterator it(dir, ec);
  if (ec == std::errc::no_such_file_or_directory) {
    ec.clear();
    return {};
  }
  if (ec) return {};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return {};
    std::error_code sec;
    // Symbolic links are never followed: a copy is a file of the folder itself.
    if (it->symlink_status(sec).type() != fs::file_type::regular) continue;
    const std::string name = utf8_of_path(it->path().filename());
    auto parsed = check_backup_name(name);
    if (!parsed) continue;
    const auto size = it->file_size(sec);
    if (sec) continue;
    entries.push_back(BackupEntry{name, std::move(parsed->kind), std::move(parsed->taken_at),
                                  static_cast<std::uint64_t>(size), std::move(parsed->sort_key)});
  }
  if (ec) return {};
  std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
    if (a.sort_key != b.sort_key) return a.sort_key > b.sort_key;
    return a.name > b.name;
  });
  return entries;
}

bool remove_file(const fs::path& p) {
  std::error_code ec;
  return fs::remove(p, ec) && !ec;
}

// Keeps the newest copies of each group; `saved` is never counted or removed.
void prune(const fs::path& dir, const std::string& saved, std::vector<std::string>& removed) {
  std::vector<std::string> daily, before_restore, other;
  // Retention never makes a save fail: an unreadable folder prunes nothing.
  std::error_code ec;
  for (const BackupEntry& e : list_dir(dir, ec)) {
    if (e.name == saved) continue;
    if (e.kind == "daily")
      daily.push_back(e.name);
    else if (e.kind == "before-restore")
      before_restore.push_back(e.name);
    else
      other.push_back(e.name);
  }
  auto drop_beyond = [&](const std::vector<std::string>& group, size_t keep) {
    for (size_t i = keep; i < group.size(); ++i)
      if (remove_file(dir / group[i])) removed.push_back(group[i]);
  };
  drop_beyond(daily, kKeepDaily);
  drop_beyond(before_restore, kKeepBeforeRestore);
  drop_beyond(other, kKeepOther);
}

// Temporary files of crashed or failed saves. A save in progress rewrites
// its temporary file continuously, so one untouched for a minute is stale.
void remove_stale_temps(const fs::path& dir, system_clock::time_point now, std::vector<std::string>& removed) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  std::vector<std::string> stale;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    std::error_code sec;
    if (it->symlink_status(sec).type() != fs::file_type::regular) continue;
    const std::string name = utf8_of_path(it->path().filename());
    if (!is_backup_temp_name(name)) continue;
    const auto written = it->last_write_time(sec);
    if (sec) continue;
    const auto age = std::chrono::floor<std::chrono::seconds>(now - std::chrono::file_clock::to_sys(written));
    if (age >= kStaleTempAge) stale.push_back(name);
  }
  for (const std::string& name : stale)
    if (remove_file(dir / name)) removed.push_back(name);
}

}  // namespace

Result<BackupSaveResult> backup_save(const Result<fs::path>& app_data, std::string_view kind, std::string_view json,
                                     system_clock::time_point now) {
  auto dir = backups_dir(app_data);
  if (!dir) return fail(dir.error());

  std::string name;
  if (kind == "daily") {
    name = daily_backup_name(now);
  } else if (is_backup_kind(kind)) {
    // Two saves within one millisecond get names one millisecond apart.
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
      std::string candidate = before_backup_name(kind, now + std::chrono::milliseconds(attempt));
      if (!exists_no_follow(*dir / candidate)) {
        name = std::move(candidate);
        break;
      }
    }
    if (name.empty()) return fail("バックアップの名前を決められません（同じ時刻の控えが多すぎます）");
  } else {
    return fail(in_brackets("バックアップの種類が正しくありません", kind));
  }
  if (!check_backup_name(name)) return fail(in_brackets("バックアップのファイル名が正しくありません", name));

  if (auto checked = check_backup_content(json); !checked) return fail(checked.error());

  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) return fail(in_brackets("バックアップのフォルダを作れません", platform::os_error_text(ec)));

  const fs::path target = *dir / name;
  if (kind == "daily") {
    std::error_code sec;
    if (fs::exists(fs::status(target, sec))) return BackupSaveResult{false, name, {}};
  }

  if (auto err = platform::write_file_atomically(target, json)) {
    if (err->stage == platform::AtomicWriteStage::write)
      return fail(in_brackets("バックアップを書き込めません", err->message));
    return fail(in_brackets("バックアップを保存できません", err->message));
  }

  BackupSaveResult result{true, name, {}};
  // Neither step can make the save fail: the copy is already in place.
  prune(*dir, name, result.removed);
  remove_stale_temps(*dir, now, result.removed);

  if (!exists_no_follow(target)) return fail("バックアップを保存できませんでした（保存したファイルが見つかりません）");
  return result;
}

Result<std::vector<BackupEntry>> backup_list(const Result<fs::path>& app_data) {
  auto dir = backups_dir(app_data);
  if (!dir) return fail(dir.error());
  std::error_code ec;
  auto entries = list_dir(*dir, ec);
  if (ec) return fail(in_brackets("バックアップの一覧を読めません", ec.message()));
  return entries;
}

Result<std::string> backup_read(const Result<fs::path>& app_data, std::string_view name) {
  auto dir = backups_dir(app_data);
  if (!dir) return fail(dir.error());
  if (!check_backup_name(name)) return fail(in_brackets("バックアップのファイル名が正しくありません", name));

  auto cant_read = [](std::string_view why) { return fail(in_brackets("バックアップを読めません", why)); };
  // Opened without following a link and without blocking, then checked on
  // the handle: a link, a pipe or a device planted under a valid name is
  // refused (as the listing skips it), never read through or waited on.
  auto folder = platform::DirHandle::open(*dir, platform::DirHandle::Access::walk);
  if (!folder) return cant_read(folder.failure().text);
  auto file = folder->open_file_no_follow(name);
  if (!file) {
    if (file.failure().kind == platform::OsFailureKind::is_link) return cant_read(kLinkRefusal);
    return cant_read(file.failure().text);
  }
  auto type = file->type();
  if (!type) return cant_read(type.failure().text);
  if (*type != platform::EntryType::regular) return cant_read(kNotRegularRefusal);
  auto read = file->read_text_at_most(kMaxBackupReadBytes + 1);
  if (!read) return cant_read(read.failure().text);
  if (read->size() > kMaxBackupReadBytes) return cant_read(kTooLargeRefusal);
  std::string text = std::move(*read);

  // The restore expects text; a damaged file is refused here, not half-read.
  if (!is_valid_utf8(text)) return cant_read(platform::os_error_text(EILSEQ));
  return text;
}

Result<bool> backup_daily_needed(const Result<fs::path>& app_data, system_clock::time_point now) {
  const std::string name = daily_backup_name(now);
  auto dir = backups_dir(app_data);
  if (!dir) return fail(dir.error());
  std::error_code ec;
  return !fs::exists(fs::status(*dir / name, ec));
}

Status backup_open_folder(const Result<fs::path>& app_data, platform::Launcher& launcher) {
  auto dir = backups_dir(app_data);
  if (!dir) return fail(dir.error());
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) return fail(in_brackets("バックアップのフォルダを作れません", platform::os_error_text(ec)));
  if (auto opened = launcher.open_folder(*dir); !opened)
    return fail(in_brackets("フォルダを開けませんでした", opened.error()));
  return ok_status();
}

}  // namespace calverond::backup
