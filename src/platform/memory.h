// How the process's allocator shares memory between threads and gives it
// back to the system.
#pragma once

namespace calverond::platform {

// Makes every thread allocate from one heap, and large blocks come from the
// system apart from it. By default each worker thread that allocates while
// another holds the heap gets a heap of its own, and a heap keeps what is
// freed in it for its own later use: a restore's request text read on the
// event loop, the backup read on one worker and the dump written on another
// each stayed resident in a different heap, so the host's peak was their sum
// instead of the largest of them. Very large blocks (a photo's pixels, a
// backup's text) are mapped on their own and go back to the system when
// freed; the holes smaller ones leave go back through release_free_memory
// after each burst of work. Small blocks still come from each thread's own
// cache without a lock. Call once at start-up, before any thread is created.
void use_one_heap_for_all_threads();

// Has the processes started from here from now on (the web view's own
// processes) map blocks of a page's size and up apart and give them back
// when freed (nothing there gives free heap pages back later); a process's
// own choice in its environment stays. Their threads keep heaps of their
// own: what stayed there was large blocks only. Call before any thread is
// created.
void map_large_blocks_apart_in_children();

// Hands the free parts of the heap back to the system. Worth its cost after
// a burst of work, when many callers' buffers were freed at once.
void release_free_memory();

}  // namespace calverond::platform
