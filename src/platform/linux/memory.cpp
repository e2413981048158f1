#include "platform/memory.h"

#include <malloc.h>

#include <cstdlib>
#include <string>

namespace calverond::platform {

namespace {

// Above this size a block is mapped on its own. Fixing it also stops glibc
// from raising it after each large free (up to 32 MiB). The host gives its
// heap's free pages back after each burst of work, so it keeps the blocks
// the recogniser allocates and frees on every run (most of them a few MiB)
// in the heap: mapping each apart and faulting its pages in afresh made a
// page's recognition a fifth slower and the engine's build a third slower.
constexpr int kHostMapsApartFrom = 16 * 1024 * 1024;
// The web view's processes never give free heap pages back, so there a
// page's pixels and a decoded image must leave the heap when freed.
constexpr int kChildrenMapApartFrom = 256 * 1024;
// Free space at the top of the heap beyond this goes back at once.
constexpr int kTrimAbove = 4 * 1024 * 1024;

}  // namespace

void use_one_heap_for_all_threads() {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, kHostMapsApartFrom);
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
  tunables += "glibc.malloc.mmap_threshold=" + std::to_string(kChildrenMapApartFrom) +
              ":glibc.malloc.trim_threshold=" + std::to_string(kTrimAbove);
  setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
}

void release_free_memory() { malloc_trim(0); }

}  // namespace calverond::platform
