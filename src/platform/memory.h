// The process's own heap.
#pragma once

#include <cstddef>

namespace calverond::platform {

// Hands memory the allocator holds free back to the system. The allocator
// keeps what a large piece of work freed, per thread that freed it, so a
// backup handled on one thread and a restore on another would otherwise
// stack up in the process's resident memory.
void release_free_memory() noexcept;

// Bodies of this size or more are large enough to be worth the release
// once they are gone.
inline constexpr std::size_t kLargeBody = std::size_t{1} << 20;

}  // namespace calverond::platform
