// Libraries loaded when first needed rather than at process start.
#pragma once

#include <string>

#include "common/result.h"

namespace calverond::platform {

// The address of `symbol` in the shared library `file`, loading it on first
// use with the executable's own search path (a bare name is looked for
// beside the executable first). The library stays loaded until the process
// ends. Fails with the loader's text.
Result<void*> load_library_symbol(const std::string& file, const std::string& symbol);

}  // namespace calverond::platform
