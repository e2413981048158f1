// How the process's allocator shares memory between threads.
#pragma once

namespace calverond::platform {

// Makes every thread allocate from one heap. By default each worker thread
// that allocates while another holds the heap gets a heap of its own, and a
// heap keeps what is freed in it for its own later use: a restore's request
// text read on the event loop, the backup read on one worker and the dump
// written on another each stayed resident in a different heap, so the
// host's peak was their sum instead of the largest of them. Small blocks
// still come from each thread's own cache without a lock. Call once at
// start-up, before any thread is created.
void use_one_heap_for_all_threads();

}  // namespace calverond::platform
