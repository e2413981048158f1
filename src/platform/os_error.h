// Operating-system error texts as the user sees them after a fixed Japanese
// prefix: the system's own description followed by the error number.
#pragma once

#include <string>
#include <system_error>

namespace calverond::platform {

// "Permission denied (os error 13)" for EACCES.
std::string os_error_text(int error_number);
std::string os_error_text(const std::error_code& error);

}  // namespace calverond::platform
