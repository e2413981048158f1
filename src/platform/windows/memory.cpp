#include "platform/memory.h"

#include <malloc.h>

namespace calverond::platform {

// The Windows process heap is already one heap shared by every thread
// (with its low-fragmentation front end); there is nothing to set.
void use_one_heap_for_all_threads() {}

// Child processes use the process heap as described above.
void map_large_blocks_apart_in_children() {}

// The C runtime's heap gives its unused regions back to the system.
void release_free_memory() { _heapmin(); }

}  // namespace calverond::platform
