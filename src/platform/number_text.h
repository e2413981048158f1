// Numbers read from text the same way whatever locale the process runs in.
#pragma once

#include <string>

namespace calverond::platform {

// strtod in the "C" locale ("." is the decimal point), correctly rounded,
// subnormal results included; ±HUGE_VAL on overflow. The window toolkit may
// set the user's locale for the whole process, so plain strtod is not enough.
double strtod_c_locale(const std::string& text);

}  // namespace calverond::platform
