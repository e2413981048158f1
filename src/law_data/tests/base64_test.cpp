#include "law_data/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace calverond::law_data {
namespace {

TEST(Base64Strict, AcceptsExactlyTheStandardEncoding) {
  struct {
    const char* text;
    std::string bytes;
  } ok[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYmFy", "foobar"},
      {"+/+/", "\xfb\xff\xbf"},
      {"AAA=", std::string("\0\0", 2)},
  };
  for (const auto& c : ok) {
    auto d = decode_base64_strict(c.text);
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_EQ(*d, c.bytes) << c.text;
    EXPECT_EQ(encode_base64(c.bytes), c.text);
  }
}

TEST(Base64Strict, RefusesEverythingElse) {
  const char* refused[] = {
      "Zg",         // padding missing
      "Zm8",        // padding missing
      "Zg=",        // short padding
      "Zg===",      // too much padding
      "====",       //
      "Z===",       //
      "Zh==",       // leftover bits set in the last character
      "Zm9=",       // leftover bits set
      "Zm9v\n",     // line feed
      "Zm9v YmFy",  // blank
      "Zm9v\r\nYmFy",
      "-_-_",      // URL-safe alphabet
      "Zg==Zg==",  // padding in the middle
      "Zm=v",      //
  };
  for (const char* t : refused) EXPECT_FALSE(decode_base64_strict(t).has_value()) << t;
  EXPECT_FALSE(decode_base64_strict(std::string("Zm9v\0\0\0\0", 8)).has_value());
}

}  // namespace
}  // namespace calverond::law_data
