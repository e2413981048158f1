#include "platform/shared_library.h"

#include <dlfcn.h>

namespace calverond::platform {

Result<void*> load_library_symbol(const std::string& file, const std::string& symbol) {
  // Loading the same file again only takes another reference; the handle is
  // never closed, since the symbols stay in use until the process ends.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    return fail(why ? why : "cannot load " + file);
  }
  ::dlerror();
  void* address = ::dlsym(handle, symbol.c_str());
  if (address == nullptr) {
    const char* why = ::dlerror();
    return fail(why ? why : symbol + " not found in " + file);
  }
  return address;
}

}  // namespace calverond::platform
