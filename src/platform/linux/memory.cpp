#include "platform/memory.h"

#include <malloc.h>

namespace calverond::platform {

void release_free_memory() noexcept { (void)::malloc_trim(0); }

}  // namespace calverond::platform
