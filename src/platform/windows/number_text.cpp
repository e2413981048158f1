/*
 * Parses a double in a "C" locale created once, so the process locale cannot change the decimal
 * point.
 */
#include "platform/number_text.h"

#include <locale.h>
#include <stdlib.h>

namespace calverond::platform {

double strtod_c_locale(const std::string& text) {
  static _locale_t c_locale = _create_locale(LC_ALL, "C");
  return _strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace calverond::platform
