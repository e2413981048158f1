/*
 * Checks encode_cp932 by comparing its output, spelled as hex text, with expected bytes. A table
 * pairs short texts with their bytes and with whether anything was lost; separate tests cover
 * several losses in one text, NUL and empty input, and malformed UTF-8, which must fail rather
 * than come back as lossy.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using calverond::platform::encode_cp932;

namespace {

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up stay positive and both halves index 0..15: 0x87 gives 8
  // and 7, "87".
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

struct Case {
  const char* text;
  const char* bytes;  // as Windows writes them; "3F" = the default character
  bool lossy;
};

// Windows' code page 932 without best-fit replacements. The lossy rows are
// characters that glibc maps one way to a look-alike (〜 to ～, − to －,
// ¥ to \ ...) or that code page 932 lacks altogether.
const Case kCases[] = {
    {"㈱", "87 8A", false},
    {"①", "87 40", false},
    {"ｱ", "B1", false},
    {"∵", "81 E6", false},
    {"ⅰ", "FA 40", false},
    {"≒", "81 E0", false},
    {"～", "81 60", false},
    {"＼", "81 5F", false},
    {"￢", "81 CA", false},
    {"Ⅰ", "87 54", false},
    {"―", "81 5C", false},
    {"亜", "88 9F", false},
    {"\xc2\x80", "80", false},
    {"\xef\xa3\xb0", "A0", false},
    {"\xef\xa3\xb3", "FF", false},
    {"\\", "5C", false},
    {"~", "7E", false},
    {"A\tz", "41 09 7A", false},
    {"〜", "3F", true},
    {"‖", "3F", true},
    {"−", "3F", true},
    {"¥", "3F", true},
    {"¢", "3F", true},
    {"¬", "3F", true},
    {"é", "3F", true},
    {"—", "3F", true},
    {"𠮷", "3F", true},
    {"😀", "3F", true},
};

TEST(Cp932, EncodesAsWindowsWithoutBestFit) {
  for (const Case& c : kCases) {
    auto r = encode_cp932(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error();
    EXPECT_EQ(hex(r->bytes), c.bytes) << c.text;
    EXPECT_EQ(r->lossy, c.lossy) << c.text;
  }
}

TEST(Cp932, EachLostCharacterBecomesOneQuestionMark) {
  auto r = encode_cp932("a😀b𠮷é㈱");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->lossy);
  // 𠮷 and é stand side by side and give two 3F: neighbouring losses are not merged, and a
  // four-byte character still counts once.
  EXPECT_EQ(hex(r->bytes), "61 3F 62 3F 3F 87 8A");
}

TEST(Cp932, NulAndEmptyInput) {
  // The length is given because a plain literal would end at the NUL.
  auto nul = encode_cp932(std::string("a\0b", 3));
  ASSERT_TRUE(nul);
  EXPECT_EQ(hex(nul->bytes), "61 00 62");
  auto empty = encode_cp932("");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->bytes.empty());
  EXPECT_FALSE(empty->lossy);
}

TEST(Cp932, RefusesInvalidUtf8) {
  // In order: a byte UTF-8 never uses, a sequence cut short, an overlong "/", a surrogate, and a
  // value above U+10FFFF.
  const std::vector<std::string> bad = {
      "\xff", "a\xe3\x81", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
  };
  for (const auto& s : bad) EXPECT_FALSE(encode_cp932(s)) << hex(s);
}

}  // namespace
