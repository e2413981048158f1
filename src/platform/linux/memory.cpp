#include "platform/memory.h"

#include <malloc.h>

namespace calverond::platform {

void release_large_blocks_on_free() {
  constexpr int kOwnMappingFrom = 8 * 1024 * 1024;
  constexpr int kKeepFreeTop = 32 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
  mallopt(M_TRIM_THRESHOLD, kKeepFreeTop);
}

}  // namespace calverond::platform
