// The folders Windows itself names, asked of the system on every call and
// never created: the two views of them (folders.h with its Japanese
// refusals, base_folders.h for the path variables) both read them here.
#pragma once

// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <filesystem>
#include <optional>

namespace calverond::platform::windows {

// A known folder as the shell resolves it for this user (folder
// redirection included). On failure nothing, and `failure` (when given)
// holds the system's answer.
std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id, DWORD flags, HRESULT* failure = nullptr);

// The folder of this executable; nothing when the system does not say
// (GetLastError tells why).
std::optional<std::filesystem::path> executable_folder();

// The temporary folder as GetTempPathW answers it, with its final separator.
std::optional<std::wstring> temp_path_text();

}  // namespace calverond::platform::windows
