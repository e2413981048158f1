/*
 * Converts between bytes and padded Base64 text in groups of 24 bits, four characters against
 * three bytes. Both directions rest on one alphabet: the encoder indexes it directly, and the
 * decoder uses a reverse table built from it at compile time.
 */
#include "law_data/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace calverond::law_data {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet, "=" included, map to -1. With 256 entries, any byte cast to unsigned
// char is a valid index.
constexpr std::array<int8_t, 256> make_table() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kTable = make_table();

}  // namespace

std::optional<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    size_t used = last ? 4 - pad : 4;  // characters that carry bits
    std::uint32_t bits = 0;
    for (size_t k = 0; k < 4; ++k) {
      bits <<= 6;
      // The shift above also happens for padding, so the bytes keep their places: "Zg==" gives
      // 0x660000 and yields 0x66, while "Zh==" gives 0x661000 and is refused below for its
      // leftover bit.
      if (k >= used) continue;  // a padding position
      int8_t v = kTable[static_cast<unsigned char>(text[i + k])];
      if (v < 0) return std::nullopt;  // "=" inside the text lands here too
      bits |= static_cast<std::uint32_t>(v);
    }
    out += static_cast<char>((bits >> 16) & 0xFF);
    if (used >= 3) out += static_cast<char>((bits >> 8) & 0xFF);
    if (used == 4) out += static_cast<char>(bits & 0xFF);
    // Bits that no output byte takes must be zero, or two texts would
    // decode to the same bytes.
    if ((used == 2 && (bits & 0xFFFF) != 0) || (used == 3 && (bits & 0xFF) != 0)) return std::nullopt;
  }
  return out;
}

std::string encode_base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The last group may hold one or two bytes; the missing ones count as zero bits and become
    // "=".
    size_t n = std::min<size_t>(3, bytes.size() - i);
    std::uint32_t bits = 0;
    for (size_t k = 0; k < 3; ++k) {
      bits <<= 8;
      if (k < n) bits |= static_cast<unsigned char>(bytes[i + k]);
    }
    out += kAlphabet[(bits >> 18) & 63];
    out += kAlphabet[(bits >> 12) & 63];
    out += n > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
    out += n > 2 ? kAlphabet[bits & 63] : '=';
  }
  return out;
}

}  // namespace calverond::law_data
