/*
 * Parses a number by the "C" locale, so the decimal sign is a point whatever locale the process
 * uses.
 */
#include "platform/number_text.h"

#include <locale.h>
#include <stdlib.h>

namespace calverond::platform {

double strtod_c_locale(const std::string& text) {
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace calverond::platform
