// Reading the hand-off folders that the sibling product Pellumo leaves in the
// shared folder: "pellumo-to-calverond/<folder>/manifest.json" and the JPEG
// or PNG files the manifest names.
//
// Every access stays inside the hand-off root: each level is opened relative
// to the folder opened before it, links below the root are refused, and every
// read is bounded before it starts. Nothing is remembered between calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shared_dir.h"

namespace calverond {

inline constexpr const char* kHandoffRootName = "pellumo-to-calverond";
inline constexpr const char* kHandoffManifestName = "manifest.json";
inline constexpr std::size_t kHandoffMaxFolders = 1000;
inline constexpr std::uint64_t kHandoffMaxManifestBytes = 2'000'000;
inline constexpr std::uint64_t kHandoffMaxListingBytes = 20'000'000;
inline constexpr std::uint64_t kHandoffMaxPhotoBytes = 40'000'000;
inline constexpr std::size_t kHandoffMaxNameBytes = 200;

// One listed hand-off folder. Exactly one of `manifest` and `error` is set.
struct HandoffEntry {
  std::string folder;                   // the folder's name (invalid UTF-8 shown as U+FFFD)
  std::optional<std::string> manifest;  // the whole manifest text, valid UTF-8
  std::optional<std::string> error;     // why the manifest was not read
};

// A relative name (folder or file) that may be opened: 1 to 200 bytes of
// UTF-8; no ".."; no control characters (below U+0020, U+007F to U+009F); none
// of \ / : * ? " < > |; not ending with a blank or a full stop.
bool is_valid_handoff_name(std::string_view name);

// The hand-off folders, sorted by name bytes in descending order, each with
// its manifest or the reason it could not be read. `shared` is the shared
// folder of this run; `default_shared` is the folder used when it names none
// (Obrivan/Shared below the data folder, or why that cannot be known).
Result<std::vector<HandoffEntry>> pellumo_list_handoffs(const SharedDirState& shared,
                                                        const Result<std::filesystem::path>& default_shared);

// The bytes of one JPEG or PNG file of a hand-off folder.
Result<std::vector<std::uint8_t>> pellumo_read_file(const SharedDirState& shared,
                                                    const Result<std::filesystem::path>& default_shared,
                                                    std::string_view folder, std::string_view file);

}  // namespace calverond
