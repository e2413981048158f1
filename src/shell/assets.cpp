#include "shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>

namespace calverond::shell {

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> compressed) {
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return std::nullopt;
  std::vector<std::uint8_t> out(std::max<std::size_t>(compressed.size(), 64));
  std::size_t avail_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  std::size_t written = 0;
  BrotliDecoderResult r;
  for (;;) {
    std::size_t avail_out = out.size() - written;
    std::uint8_t* next_out = out.data() + written;
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    written = out.size() - avail_out;
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      out.resize(out.size() * 2);
      continue;
    }
    break;
  }
  BrotliDecoderDestroyInstance(st);
  if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  out.resize(written);
  return out;
}

std::string EmbeddedAssets::normalize(std::string_view path) {
  std::string out;
  std::size_t i = 0;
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
    if (e.path == path) return brotli_decode(e.compressed);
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
  for (const std::string& candidate :
       {base, normalize(base + ".html"), normalize(base + "/index.html"), normalize("index.html")}) {
    if (auto content = asset_content(candidate)) {
      if (served) *served = candidate;
      return content;
    }
  }
  return std::nullopt;
}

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
