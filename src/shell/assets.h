// The web interface built into the executable: zlib-compressed entries,
// decompressed on each request.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace calverond::shell {

struct AssetEntry {
  std::string_view path;                     // begins with "/"
  std::span<const std::uint8_t> compressed;  // zlib stream (RFC 1950)
};

class EmbeddedAssets {
 public:
  EmbeddedAssets() = default;
  EmbeddedAssets(std::span<const AssetEntry> entries, std::vector<std::string> common_digests)
      : entries_(entries), common_digests_(std::move(common_digests)) {}

  // The table linked into this executable.
  static EmbeddedAssets builtin();

  void assets_ready() const {}
  // The entry's content, decompressed; nothing when the path is not in the
  // table or its stream cannot be decoded.
  std::optional<std::vector<std::uint8_t>> asset_content(std::string_view path) const;
  std::span<const AssetEntry> asset_entries() const { return entries_; }
  // Script digests for the policy: those for every page, then the page's own.
  std::vector<std::string> asset_digests(std::string_view page) const;

  // What the shell serves for a request path: the path, then path + ".html",
  // then path + "/index.html", then the entry page. `served` gets the path
  // that answered.
  std::optional<std::vector<std::uint8_t>> resolve(std::string_view request_path, std::string* served = nullptr) const;

  // Parts joined by "/" behind a leading "/".
  static std::string normalize(std::string_view path);

 private:
  std::span<const AssetEntry> entries_;
  std::vector<std::string> common_digests_;
};

// Decodes one whole zlib stream, checksum included; nothing for a damaged or
// truncated stream or one followed by stray bytes. zlib is the codec because
// every platform the host is built for has its decoder from the system's own
// packages (Linux and the Windows cross build alike), so both serve the very
// same bytes from the same table.
std::optional<std::vector<std::uint8_t>> inflate_asset(std::span<const std::uint8_t> compressed);

// Content type by file extension.
std::string_view mime_type(std::string_view path);

}  // namespace calverond::shell
