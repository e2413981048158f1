/*
 * Builds the file names of backup copies and takes such names apart into kind, time and sort key.
 * The two builders and check_backup_name must agree on the format, because the store checks a name
 * it has just built before it writes, and lists only names that pass. A daily name depends on the
 * date alone, so a day has one; other names carry the time down to the millisecond.
 */
#include "backup/backup_name.h"

#include <algorithm>
#include <cstdio>

#include "platform/local_time.h"

namespace calverond::backup {
namespace {

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_date(std::string_view s) {
  // The length test comes first because the indexing and substr calls after it rely on ten
  // characters.
  return s.size() == 10 && all_digits(s.substr(0, 4)) && s[4] == '-' && all_digits(s.substr(5, 2)) && s[7] == '-' &&
         all_digits(s.substr(8, 2));
}

// On a mismatch `s` is left as it was, so the caller can try another prefix.
bool consume(std::string_view& s, std::string_view prefix) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  return true;
}

}  // namespace

bool is_backup_kind(std::string_view kind) {
  return std::find(kBeforeKinds.begin(), kBeforeKinds.end(), kind) != kBeforeKinds.end();
}

std::optional<BackupName> check_backup_name(std::string_view name) {
  std::string_view s = name;
  // Without the size test, size() - 5 would wrap around for a short name and substr would throw.
  if (s.size() < 5 || s.substr(s.size() - 5) != ".json") return std::nullopt;
  s.remove_suffix(5);

  if (consume(s, "daily_")) {
    if (!is_date(s)) return std::nullopt;
    return BackupName{"daily", std::string(s), std::string(s)};
  }
  if (!consume(s, "before-")) return std::nullopt;
  // Kinds contain "-" but never "_", so the kind ends at the first "_".
  const size_t underscore = s.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const std::string_view kind = s.substr(0, underscore);
  if (!is_backup_kind(kind)) return std::nullopt;
  s.remove_prefix(underscore + 1);
  // Ten characters of date, "_" and at least one more; this also keeps s[10] in range.
  if (s.size() < 12 || !is_date(s.substr(0, 10)) || s[10] != '_') return std::nullopt;
  const std::string_view date = s.substr(0, 10);
  const std::string_view time = s.substr(11);
  if ((time.size() != 6 && time.size() != 9) || !all_digits(time)) return std::nullopt;

  BackupName out;
  out.kind = "before-" + std::string(kind);
  out.taken_at = std::string(date) + " " + std::string(time.substr(0, 2)) + ":" + std::string(time.substr(2, 2)) + ":" +
                 std::string(time.substr(4, 2));
  out.sort_key = std::string(date) + std::string(time);
  // Six digits gain three zeros: "2026-05-01143015" becomes "2026-05-01143015000", comparable as
  // text with a nine-digit key.
  out.sort_key.resize(date.size() + 9, '0');
  return out;
}

std::string daily_backup_name(std::chrono::system_clock::time_point now) {
  const platform::LocalTime t = platform::local_time(now);
  char buf[32];
  std::snprintf(buf, sizeof buf, "daily_%04d-%02d-%02d.json", t.year, t.month, t.day);
  return buf;
}

std::string before_backup_name(std::string_view kind, std::chrono::system_clock::time_point now) {
  const platform::LocalTime t = platform::local_time(now);
  char buf[48];
  std::snprintf(buf, sizeof buf, "_%04d-%02d-%02d_%02d%02d%02d%03d.json", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.millisecond);
  return "before-" + std::string(kind) + buf;
}

}  // namespace calverond::backup
