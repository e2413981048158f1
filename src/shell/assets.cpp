/*
 * Turns a request path into the decompressed bytes of a table entry, and a file name into its
 * content type. A path is first normalized, then resolve tries its candidates in order and returns
 * the first whose entry both exists and decodes. Lookup scans the table in order and inflates each
 * hit anew; no decoded copy is kept.
 */
#include "shell/assets.h"

#include <zlib.h>

#include <algorithm>

namespace calverond::shell {

std::optional<std::vector<std::uint8_t>> inflate_asset(std::span<const std::uint8_t> compressed) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  // The size is only a first guess, doubled when full: 100 compressed bytes start at 300, then
  // 600, 1200. The minimum of 64 keeps the doubling from being stuck at zero for empty input.
  std::vector<std::uint8_t> out(std::max<std::size_t>(compressed.size() * 3, 64));
  z.next_in = const_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  int r = Z_OK;
  for (;;) {
    const std::size_t written = z.total_out;
    // Recomputed on each round because resize may have moved the buffer.
    z.next_out = out.data() + written;
    z.avail_out = static_cast<uInt>(out.size() - written);
    r = inflate(&z, Z_FINISH);
    if (r == Z_STREAM_END) break;
    // Z_BUF_ERROR with input left means the output was full: grow and go on.
    if ((r == Z_OK || r == Z_BUF_ERROR) && z.avail_out == 0) {
      out.resize(out.size() * 2);
      continue;
    }
    // Damaged data ends here, and so does a truncated stream, which stops with output room left.
    break;
  }
  const bool whole = r == Z_STREAM_END && z.avail_in == 0;
  out.resize(z.total_out);
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return out;
}

std::string EmbeddedAssets::normalize(std::string_view path) {
  std::string out;
  std::size_t i = 0;
  // Empty parts are dropped, so "a//b/" becomes "/a/b" and "" becomes "/".
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) {
      out += '/';
      out.append(path.substr(i, j - i));
    }
    i = j + 1;
  }
  return out.empty() ? "/" : out;
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::asset_content(std::string_view path) const {
  for (const auto& e : entries_) {
    if (e.path == path) return inflate_asset(e.compressed);
  }
  return std::nullopt;
}

std::vector<std::string> EmbeddedAssets::asset_digests(std::string_view) const {
  // No page carries digests of its own: every script is an external module.
  return common_digests_;
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::resolve(std::string_view request_path,
                                                                 std::string* served) const {
  const std::string base = normalize(request_path);
  // "/help" tries "/help", "/help.html", "/help/index.html" and "/index.html". An unknown path
  // thus gets the entry page, which `served` reveals.
  for (const std::string& candidate :
       {base, normalize(base + ".html"), normalize(base + "/index.html"), normalize("index.html")}) {
    if (auto content = asset_content(candidate)) {
      if (served) *served = candidate;
      return content;
    }
  }
  return std::nullopt;
}

// Suffixes are compared case-sensitively: "A.PNG" falls through to the last line.
std::string_view mime_type(std::string_view path) {
  auto ends = [&](std::string_view suffix) {
    return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js") || ends(".mjs")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".json")) return "application/json";
  if (ends(".wasm")) return "application/wasm";
  if (ends(".ttf")) return "font/ttf";
  if (ends(".woff2")) return "font/woff2";
  if (ends(".pfb")) return "application/x-font-type1";
  if (ends(".bcmap")) return "application/octet-stream";
  if (ends(".txt") || ends(".md")) return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace calverond::shell
