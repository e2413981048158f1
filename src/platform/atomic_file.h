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

// The temporary companion of a target: the target's name plus ".tmp", in the
// same folder so that the final rename never crosses a file system.
std::filesystem::path atomic_temp_path(const std::filesystem::path& target);

// Writes `content` to atomic_temp_path(target) (created or truncated),
// flushes it to the disk, renames it over `target` and flushes the folder so
// the rename itself survives a power loss. On any failure the temporary file
// is removed and the target is untouched. The target's folder must exist.
// Answers nothing on success.
std::optional<AtomicWriteError> write_file_atomically(const std::filesystem::path& target,
                                                      std::string_view content);

}  // namespace calverond::platform
