// A large block freed goes back to the system, however large the blocks
// freed before it were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/memory.h"

namespace calverond::platform {
namespace {

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

TEST(Memory, LargeBlocksFreedLeaveTheResidentSizeWhereItWas) {
  release_large_blocks_on_free();
  // Through a pointer the compiler cannot see through, so the blocks are
  // really allocated and written.
  void* (*volatile allocate)(std::size_t) = std::malloc;
  void (*volatile release)(void*) = std::free;
  constexpr std::size_t kBlock = 16u * 1024 * 1024;
  const long before = resident_kib();
  ASSERT_GT(before, 0);
  // The first block freed would otherwise raise the threshold, and the
  // later ones would stay on the heap.
  for (int round = 0; round < 2; ++round) {
    void* block = allocate(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, round + 1, kBlock);
    release(block);
    EXPECT_LT(resident_kib() - before, 4 * 1024) << "round " << round;
  }
}

}  // namespace
}  // namespace calverond::platform
