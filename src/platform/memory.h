// How the process's allocator treats large blocks.
#pragma once

namespace calverond::platform {

// Makes freed large blocks go back to the system at once. The allocator
// otherwise raises its threshold for mapping a block of its own to the size
// of the largest block freed so far (up to 32 MiB), so after the first large
// call every request text, answer and backup of ten megabytes or so is carved
// from the worker threads' heaps, and each heap keeps that memory once it is
// freed: the host's resident size grew with every restore run on another
// thread. Fixed thresholds keep blocks of 8 MiB and more in mappings of their
// own, unmapped when freed, while a heap may keep up to 32 MiB of free top,
// so the churn of smaller allocations does not shrink and refault it (a
// lower ceiling doubled the page faults of a restore). Call once at start-up,
// before any thread is created.
void release_large_blocks_on_free();

}  // namespace calverond::platform
