// Libraries loaded when first needed rather than at process start.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace calverond::platform {

// The address of `symbol` in the shared library `file`, loading it on first
// use. On Windows a bare name is looked for in the executable's own folder
// only, by its whole path (never the DLL search path). On Linux a bare name
// is looked for in the folders the loader searches for the
// executable, in the loader's order (the run path of what is shipped holds
// the executable's own folder first). The first file found under that name
// must be a regular file of a library's size, opened without following a
// link: a link, a folder, a FIFO or a device there fails the load with a
// text naming it, at once, and no later folder is tried. The library stays
// loaded until the process ends. Other failures answer the loader's text.
Result<void*> load_library_symbol(const std::string& file, const std::string& symbol);

// The file name this system gives version `major` of the library `name`:
// "lib<name>.so.<major>" on Linux, "<name>.dll" on Windows.
std::string shared_library_file_name(std::string_view name, int major);

}  // namespace calverond::platform
