// Replacing a file so that readers and a crash see either the old content or
// the whole new content, never a mixture or a truncated file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace calverond::platform {

// Where an atomic write stopped. Callers report the two stages with
// different texts: before the rename nothing of the target has changed;
// a failed rename also leaves the target as it was.
enum class AtomicWriteStage {
  write,    // creating, writing or flushing the temporary file
  replace,  // moving the temporary file over the target
};

struct AtomicWriteError {
  AtomicWriteStage stage;
  std::string message;  // the operating system's text (os_error_text)
};

// Whether `name` is the name of a temporary file that write_file_atomically
// makes for a target named `target_name`: the target's name, a dot, eight
// lowercase hexadecimal digits and ".tmp". A leftover of a crashed write
// carries such a name.
bool is_atomic_temp_name(std::string_view name, std::string_view target_name);

// Writes `content` to a new temporary file in the target's folder (so the
// final rename never crosses a file system), flushes it to the disk, renames
// it over `target` and flushes the folder so the rename itself survives a
// power loss. The temporary file gets a random name and is created
// exclusively, never through a link or over an existing file, so nothing
// planted in the folder can redirect the write. On any failure the temporary
// file is removed and the target is untouched. The target's folder must
// exist. Answers nothing on success.
std::optional<AtomicWriteError> write_file_atomically(const std::filesystem::path& target, std::string_view content);

}  // namespace calverond::platform
