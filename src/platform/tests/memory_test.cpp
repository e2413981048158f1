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
constexpr std::size_t kBlock = 8u * 1024 * 1024;

void use_a_block() {
  void* block = allocate(kBlock);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kBlock);
  release(block);
}

// How much the resident size grows when a second thread allocates a block
// as large as one the first thread has freed, both threads alive.
long growth_when_a_second_thread_needs_a_freed_block(bool one_heap = true) {
  if (one_heap) use_one_heap_for_all_threads();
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

// The allocator settings of this process's environment, put back when the
// test ends, so the tests after it start their children as before.
class KeepTunables {
 public:
  KeepTunables() : had_(std::getenv("GLIBC_TUNABLES") != nullptr), saved_(had_ ? std::getenv("GLIBC_TUNABLES") : "") {}
  ~KeepTunables() {
    if (had_)
      setenv("GLIBC_TUNABLES", saved_.c_str(), 1);
    else
      unsetenv("GLIBC_TUNABLES");
  }
  KeepTunables(const KeepTunables&) = delete;
  KeepTunables& operator=(const KeepTunables&) = delete;

 private:
  bool had_;
  std::string saved_;
};

// The web view's processes are started by the library, not by us: they are
// told through their environment. In a process started after the setting,
// threads keep heaps of their own, yet a large block freed in one of them no
// longer stays resident.
TEST(MemoryDeathTest, ProcessesStartedAfterTheSettingGiveLargeBlocksBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const KeepTunables keep;
  map_large_blocks_apart_in_children();
  EXPECT_EXIT(
      {
        const long grown = growth_when_a_second_thread_needs_a_freed_block(false);
        std::fprintf(stderr, "grown by %ld KiB\n", grown);
        std::exit(grown >= 0 && grown < 4 * 1024 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// What the environment already asks of the allocator stays, and a size the
// user chose for either threshold is not overridden.
TEST(Memory, ChildSettingsKeepWhatTheEnvironmentAlreadyAsks) {
  const KeepTunables keep;
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {nullptr, "glibc.malloc.mmap_threshold=262144:glibc.malloc.trim_threshold=4194304"},
      {"glibc.malloc.arena_max=2",
       "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=262144:glibc.malloc.trim_threshold=4194304"},
      {"glibc.malloc.mmap_threshold=65536", "glibc.malloc.mmap_threshold=65536"},
      {"glibc.malloc.trim_threshold=0", "glibc.malloc.trim_threshold=0"},
  };
  for (const Case& c : cases) {
    if (c.before)
      setenv("GLIBC_TUNABLES", c.before, 1);
    else
      unsetenv("GLIBC_TUNABLES");
    map_large_blocks_apart_in_children();
    EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), c.after) << (c.before ? c.before : "(none)");
  }
}

}  // namespace
}  // namespace calverond::platform
