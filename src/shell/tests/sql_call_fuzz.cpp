// libFuzzer target: arbitrary bodies through the SQL plugin's one-pass
// reader and through the document path it stands in for. Both must give the
// same verdict, the same other members and the same values; any difference,
// like any crash or broken library invariant, stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shell/tests/sql_call_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const std::string expected = calverond::shell::testing::read_by_document(body);
  const std::string got = calverond::shell::testing::read_in_one_pass(body);
  if (got != expected) {
    std::fprintf(stderr, "document path: %s\none pass:      %s\n", expected.c_str(), got.c_str());
    std::abort();
  }
  return 0;
}
