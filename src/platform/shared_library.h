// Libraries loaded when first needed rather than at process start.
#pragma once

#include <string>

#include "common/result.h"

namespace calverond::platform {

// The address of `symbol` in the shared library `file`, loading it on first
// use. A bare name is looked for in the folders the loader searches for the
// executable, in the loader's order (the run path of what is shipped holds
// the executable's own folder first). The first file found under that name
// must be a regular file of a library's size, opened without following a
// link: a link, a folder, a FIFO or a device there fails the load with a
// text naming it, at once, and no later folder is tried. The library stays
// loaded until the process ends. Other failures answer the loader's text.
Result<void*> load_library_symbol(const std::string& file, const std::string& symbol);

}  // namespace calverond::platform
