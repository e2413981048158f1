// The maker-wide shared folder: chosen through OBRIVAN_SHARED_DIR or, when
// the variable is absent, the default folder Obrivan/Shared of the data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace calverond {

inline constexpr const char* kSharedDirVariable = "OBRIVAN_SHARED_DIR";

// Registered once at start; never changed afterwards. `path` and `error` are
// never both set; both absent means the default shared folder.
struct SharedDirState {
  std::optional<std::string> path;
  std::optional<std::string> error;
  bool from_env = false;
};

// How paths are written: Windows ("C:\…", "\\server\share\…") or POSIX ("/…").
enum class PathStyle { Windows, Posix };

// The style of the platform this build runs on.
PathStyle native_path_style();

// Turns the variable's value (nothing when unset) into the state. Looks at no
// disk: the folder need not exist.
SharedDirState resolve_shared_dir(const std::optional<std::string>& value, PathStyle style = native_path_style());

// The default shared folder below the roaming data folder.
std::filesystem::path default_shared_dir(const std::filesystem::path& data_dir);

}  // namespace calverond
