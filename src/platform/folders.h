// Per-user folders, resolved the way the desktop resolves them.
// On Linux: XDG base and user directories; nothing here touches the disk
// except reading ~/.config/user-dirs.dirs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"

namespace calverond::platform {

// The application's identifier; its per-user data folder carries this name.
inline constexpr const char* kAppIdentifier = "com.obrivan.calverond";

// Reads an environment variable; absent or not valid UTF-8 gives nothing.
std::optional<std::string> env_text(const char* name);

// $XDG_DATA_HOME (default ~/.local/share): the roaming data folder.
Result<std::filesystem::path> data_dir();
// data_dir() / kAppIdentifier: database, backups, consent record.
Result<std::filesystem::path> app_data_dir();
// XDG user folders (fall back to ~/Documents, ~/Desktop, ~/Downloads).
Result<std::filesystem::path> document_dir();
Result<std::filesystem::path> desktop_dir();
Result<std::filesystem::path> download_dir();
Result<std::filesystem::path> home_dir();
// $XDG_CONFIG_HOME, $XDG_CACHE_HOME, $XDG_RUNTIME_DIR and friends.
Result<std::filesystem::path> config_dir();
Result<std::filesystem::path> cache_dir();
// The folder of the running executable.
Result<std::filesystem::path> resource_dir();
std::filesystem::path temp_dir();

}  // namespace calverond::platform
