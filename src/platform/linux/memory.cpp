#include "platform/memory.h"

#include <malloc.h>

#include <cstdlib>
#include <string>

namespace calverond::platform {

namespace {

// Above this size a block is mapped on its own. Fixing it also stops glibc
// from raising it after each large free (up to 32 MiB), which would put the
// next page's pixels back into the heap.
constexpr int kMapApartFrom = 256 * 1024;
// Free space at the top of the heap beyond this goes back at once.
constexpr int kTrimAbove = 4 * 1024 * 1024;

}  // namespace

void use_one_heap_for_all_threads() {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, kMapApartFrom);
  mallopt(M_TRIM_THRESHOLD, kTrimAbove);
}

void map_large_blocks_apart_in_children() {
  // A child reads these at its start (the same as mallopt above). Setting
  // either fixes both, so where the environment already sets one, it stays.
  const char* current = std::getenv("GLIBC_TUNABLES");
  std::string tunables = current ? current : "";
  if (tunables.find("glibc.malloc.mmap_threshold") != std::string::npos ||
      tunables.find("glibc.malloc.trim_threshold") != std::string::npos)
    return;
  if (!tunables.empty()) tunables += ':';
  tunables += "glibc.malloc.mmap_threshold=" + std::to_string(kMapApartFrom) +
              ":glibc.malloc.trim_threshold=" + std::to_string(kTrimAbove);
  setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
}

void release_free_memory() { malloc_trim(0); }

}  // namespace calverond::platform
