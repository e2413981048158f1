#include "platform/memory.h"

#include <malloc.h>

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

void release_free_memory() { malloc_trim(0); }

}  // namespace calverond::platform
