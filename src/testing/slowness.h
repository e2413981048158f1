// The test suite's slowness factor (CALVEROND_TEST_SLOWNESS, set once for a
// whole `make test`): every hang guard of a native test is scaled by it, so a
// loaded or small machine makes a test slower, never failed.
#pragma once

#include <chrono>
#include <cstdlib>

namespace calverond::test_limits {

inline double test_slowness() {
  const char* factor = std::getenv("CALVEROND_TEST_SLOWNESS");
  const double value = factor != nullptr ? std::atof(factor) : 1.0;
  return value >= 1 ? value : 1.0;
}

template <class Rep, class Period>
std::chrono::milliseconds scaled(std::chrono::duration<Rep, Period> guard) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(guard * test_slowness());
}

}  // namespace calverond::test_limits
