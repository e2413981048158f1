#include "platform/os_error.h"

#include <cstring>

#include "platform/windows/wide.h"

namespace calverond::platform {

// `error_number` is a C runtime errno value here as on Linux; the Windows
// API's own codes go through windows::win_error_text.
std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

std::string os_error_text(const std::error_code& error) {
  if (error.category() == std::system_category()) return windows::win_error_text(static_cast<DWORD>(error.value()));
  if (error.category() == std::generic_category()) return os_error_text(error.value());
  return error.message();
}

}  // namespace calverond::platform
