/*
 * Recognises temporary file names by text comparison alone, without looking at the disk.
 */
#include "platform/atomic_file.h"

namespace calverond::platform {

bool is_atomic_temp_name(std::string_view name, std::string_view target_name) {
  constexpr std::size_t kSuffix = 1 + 8 + 4;  // ".xxxxxxxx.tmp"
  if (name.size() != target_name.size() + kSuffix || name.substr(0, target_name.size()) != target_name) return false;
  // The length check above leaves exactly 13 characters here, so index 0 and both substr calls
  // stay in range.
  const std::string_view rest = name.substr(target_name.size());
  if (rest[0] != '.' || rest.substr(9) != ".tmp") return false;
  for (char c : rest.substr(1, 8))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace calverond::platform
