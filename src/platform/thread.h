// A thread with a stack of a chosen size, run to its end.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "common/result.h"

namespace calverond::platform {

// Runs `fn` on a new thread with a stack of `stack_bytes` and the given name,
// and waits for it to end. Fails with the system's text when the thread
// cannot be created.
Status run_on_thread(std::size_t stack_bytes, const std::string& name, std::function<void()> fn);

}  // namespace calverond::platform
