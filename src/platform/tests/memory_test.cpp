// A large block freed on one thread is reused by another thread that
// allocates as much, instead of that thread growing a heap of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>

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

// Through pointers the compiler cannot see through, so the blocks are
// really allocated and written.
void* (*volatile allocate)(std::size_t) = std::malloc;
void (*volatile release)(void*) = std::free;
constexpr std::size_t kBlock = 16u * 1024 * 1024;

void use_a_block() {
  void* block = allocate(kBlock);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kBlock);
  release(block);
}

// How much the resident size grows when a second thread allocates a block
// as large as one the first thread has freed, both threads alive.
long growth_when_a_second_thread_needs_a_freed_block() {
  use_one_heap_for_all_threads();
  // The first large block freed raises the size the allocator takes from a
  // heap instead of mapping it apart; later ones stay in heaps.
  std::thread(use_a_block).join();
  std::promise<void> first_done, second_done;
  std::thread first([&] {
    use_a_block();
    first_done.set_value();
    second_done.get_future().wait();
  });
  first_done.get_future().wait();
  const long before = resident_kib();
  std::thread(use_a_block).join();
  const long grown = resident_kib() - before;
  second_done.set_value();
  first.join();
  return grown;
}

// In a fresh process: the setting only governs threads that start after it,
// as the host's do, and other tests here start threads of their own.
TEST(MemoryDeathTest, ABlockFreedOnOneThreadServesTheNext) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const long grown = growth_when_a_second_thread_needs_a_freed_block();
        std::fprintf(stderr, "grown by %ld KiB\n", grown);
        std::exit(grown >= 0 && grown < 4 * 1024 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace calverond::platform
