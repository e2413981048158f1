/*
 * Looks up symbols in the C library by name and checks that a failed lookup reports what was
 * missing, first a library, then a symbol.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace calverond::platform {
namespace {

TEST(SharedLibrary, FindsASymbolAndNamesWhatIsMissing) {
  auto found = load_library_symbol("libc.so.6", "strlen");
  ASSERT_TRUE(found.ok()) << found.error();
  // `strlen` counts bytes: two characters of three UTF-8 bytes each give 6.
  EXPECT_EQ(reinterpret_cast<std::size_t (*)(const char*)>(*found)("工事"), 6u);

  auto no_library = load_library_symbol("libcalverond-absent.so.1", "anything");
  ASSERT_FALSE(no_library.ok());
  EXPECT_NE(no_library.error().find("libcalverond-absent.so.1"), std::string::npos) << no_library.error();

  auto no_symbol = load_library_symbol("libc.so.6", "calverond_absent_symbol");
  ASSERT_FALSE(no_symbol.ok());
  EXPECT_NE(no_symbol.error().find("calverond_absent_symbol"), std::string::npos) << no_symbol.error();
}

}  // namespace
}  // namespace calverond::platform
