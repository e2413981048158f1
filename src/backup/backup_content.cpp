// The content check of a save. It has a file of its own so that the store's
// UTF-8 check of a file it reads keeps the decoder inlined: with the syntax
// reader as a second caller in the same file, the compiler called the decoder
// out of line and reading a copy took twice the time.
#include <string_view>

#include "backup/backup_store.h"
#include "common/json_syntax.h"

namespace calverond::backup {

Status check_backup_content(std::string_view json) {
  // The restore's reader refuses a byte-order mark: such a copy could never
  // be restored.
  if (json.substr(0, 3) == "\xEF\xBB\xBF") return fail("バックアップの中身が JSON として読めません");
  // JSON never holds a raw NUL; a reader that stopped at one would take
  // "{...}\0junk" for a whole copy and store it, unreadable by the restore.
  if (json.find('\0') != std::string_view::npos) return fail("バックアップの中身が JSON として読めません");
  // The syntax is read in one pass without building the document, as
  // strictly as the document library reads it (a number no double holds is
  // refused too). The restore relies on a top-level object whose member
  // "data" is an object; a repeated "data" counts as its last occurrence, as
  // the reader in the user interface takes it.
  auto members = json_syntax::scan_object(json, /*refuse_overflow=*/true);
  if (!members) return fail("バックアップの中身が JSON として読めません");
  bool data_is_object = false;
  for (const auto& [key, value] : members->items)
    if (key == "data") data_is_object = *value.begin == '{';
  if (!members->is_object || !data_is_object) return fail("バックアップの中身に data がありません");
  return ok_status();
}

}  // namespace calverond::backup
