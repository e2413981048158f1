// Adapters of the backup store: backup_save, backup_list, backup_read,
// backup_open_folder and backup_daily_needed.
#include <chrono>

#include "backup/backup_store.h"
#include "common/json_escape.h"
#include "lib/command.h"

namespace calverond::lib {
namespace {

using nlohmann::ordered_json;
using std::chrono::system_clock;

constexpr ArgSpec kHandleOnly[] = {handle_arg()};
constexpr ArgSpec kSaveArgs[] = {handle_arg(), {"kind", ArgKind::Text}, {"json", ArgKind::Text}};
constexpr ArgSpec kReadArgs[] = {handle_arg(), {"name", ArgKind::Text}};

Answer save(Args& args) {
  auto r = backup::backup_save(args.app().app_data_dir(), args.text(1), args.text(2), system_clock::now());
  if (!r) return Answer::error(r.error());
  ordered_json j;
  j["saved"] = r->saved;
  j["name"] = r->name;
  j["removed"] = r->removed;
  return Answer::json(std::move(j));
}

Answer list(Args& args) {
  auto r = backup::backup_list(args.app().app_data_dir());
  if (!r) return Answer::error(r.error());
  ordered_json entries = ordered_json::array();
  for (const backup::BackupEntry& e : *r) {
    ordered_json j;
    j["name"] = e.name;
    j["kind"] = e.kind;
    j["taken_at"] = e.taken_at;
    j["size"] = e.size;
    entries.push_back(std::move(j));
  }
  return Answer::json(std::move(entries));
}

Answer read(Args& args) {
  auto r = backup::backup_read(args.app().app_data_dir(), args.text(1));
  if (!r) return Answer::error(r.error());
  // A backup runs to megabytes: it is written as a JSON string once, straight
  // into the answer, and the file text freed before the answer leaves.
  std::string answer;
  answer.reserve(json_string_length(*r));
  append_json_string(answer, *r);  // the store hands out well-formed UTF-8 only
  *r = std::string();
  return Answer::json_text(std::move(answer));
}

Answer open_folder(Args& args) {
  auto r = backup::backup_open_folder(args.app().app_data_dir(), args.app().launcher());
  return r ? Answer::null() : Answer::error(r.error());
}

Answer daily_needed(Args& args) {
  auto r = backup::backup_daily_needed(args.app().app_data_dir(), system_clock::now());
  if (!r) return Answer::error(r.error());
  return Answer::json(ordered_json(*r));
}

}  // namespace

extern const CommandSpec kBackupSave{"backup_save", kSaveArgs, &save};
extern const CommandSpec kBackupList{"backup_list", kHandleOnly, &list};
extern const CommandSpec kBackupRead{"backup_read", kReadArgs, &read};
extern const CommandSpec kBackupOpenFolder{"backup_open_folder", kHandleOnly, &open_folder};
extern const CommandSpec kBackupDailyNeeded{"backup_daily_needed", kHandleOnly, &daily_needed};

}  // namespace calverond::lib
