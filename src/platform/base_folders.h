// The folders that the path variables of file-system scopes name
// ("$APPDATA", "$DOCUMENT", …), as this system places them.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace calverond::platform {

// The folder of one of the variables, asked of the system on every call;
// nothing when the system names no folder for it (or it is no variable).
std::optional<std::filesystem::path> variable_folder(std::string_view variable);

}  // namespace calverond::platform
