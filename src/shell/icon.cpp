#include <array>

#include "shell/context.h"

namespace calverond::shell {
namespace {

// A plain blue square with a lighter border: 16 x 16 RGBA.
constexpr std::array<std::uint8_t, 16 * 16 * 4> make_icon() {
  std::array<std::uint8_t, 16 * 16 * 4> px{};
  for (unsigned y = 0; y < 16; ++y) {
    for (unsigned x = 0; x < 16; ++x) {
      const bool edge = x == 0 || y == 0 || x == 15 || y == 15;
      const unsigned i = (y * 16 + x) * 4;
      px[i] = edge ? 0x60 : 0x1D;
      px[i + 1] = edge ? 0xA5 : 0x4E;
      px[i + 2] = edge ? 0xFA : 0xD8;
      px[i + 3] = 0xFF;
    }
  }
  return px;
}
constexpr auto kIcon = make_icon();

}  // namespace

WindowIcon default_window_icon() { return WindowIcon{kIcon.data(), 16, 16}; }

}  // namespace calverond::shell
