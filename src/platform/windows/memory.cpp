#include "platform/memory.h"

namespace calverond::platform {

// The Windows process heap is already one heap shared by every thread
// (with its low-fragmentation front end); there is nothing to set.
void use_one_heap_for_all_threads() {}

}  // namespace calverond::platform
