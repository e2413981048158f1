/*
 * Pins down the behaviour of encode_shift_jis and shift_jis_issues, whose results hold either a
 * value or a Japanese error message. Small cases compare against bytes and lists written out by
 * hand. Two further tests pass the encoder's output through files in a temporary directory to a
 * python3 process, whose cp932 codec acts as the second opinion. Those two skip their Python part
 * when no_build_machine_tools returns a reason.
 */
#include "shift_jis.h"

#include <gtest/gtest.h>

#include "os_test_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using calverond::encode_shift_jis;
using calverond::shift_jis_issues;

namespace {

using Cells = std::vector<std::string>;
using Issues = std::vector<std::vector<std::string>>;

TEST(EncodeShiftJis, EmptyTextGivesNoBytes) {
  auto r = encode_shift_jis("", false);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
}

TEST(EncodeShiftJis, LossyTextIsRefusedUnlessAllowed) {
  const std::string text = "氏名,備考\r\n𠮷田,😀と〜\r\n";
  auto refused = encode_shift_jis(text, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Shift_JISで出せない文字があります。保存前の確認が必要です");

  // Each lost character becomes one '?', however many UTF-8 bytes it had: 𠮷 takes four bytes and
  // still gives a single '?'.
  auto allowed = encode_shift_jis(text, true);
  ASSERT_TRUE(allowed) << allowed.error();
  // 氏名,備考 CR LF ?田,?と? CR LF
  const std::string expected =
      "\x8E\x81\x96\xBC,\x94\xF5\x8D\x6C\r\n"
      "?\x93\x63,?\x82\xC6?\r\n";
  EXPECT_EQ(*allowed, expected);
}

TEST(EncodeShiftJis, InvalidUtf8IsAConversionFailure) {
  // The byte FF never occurs in UTF-8. Passing true shows that permission to lose characters does
  // not extend to malformed input.
  auto r = encode_shift_jis("abc\xff", true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Shift_JISへの変換に失敗しました");
}

// Python's own cp932 codec reads what we wrote; for text without lost
// characters it must give the original back.
TEST(EncodeShiftJis, OutputDecodesWithAnIndependentReader) {
  // Several of these, such as ∵, ≒ and ㈱, have more than one code in cp932. Comparing decoded text
  // accepts whichever code the encoder picks.
  const std::string text =
      "会社名,作業員,資格\r\n"
      "㈱カルヴェロン建設,山田 太郎,①玉掛け\r\n"
      "ｶﾙｳﾞｪﾛﾝ,髙橋～＼￢∵≒ⅰⅱⅲⅠ№℡,\"a,b\"\r\n";
  auto r = encode_shift_jis(text, false);
  ASSERT_TRUE(r) << r.error();

  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
  const std::filesystem::path dir = calverond::test_support::make_temp_dir("shift_jis_test");
  { std::ofstream(dir / "out.csv", std::ios::binary) << *r; }
  // The unnamed stream above is destroyed at the end of its statement, so the file is complete
  // before Python opens it. Binary modes and sys.stdout.buffer keep CR LF intact. Decoding is
  // strict, so an invalid sequence raises and gives a nonzero exit status.
  const std::string cmd =
      "python3 -c \"import sys; sys.stdout.buffer.write(open(sys.argv[1],'rb').read()"
      ".decode('cp932').encode('utf-8'))\" " +
      (dir / "out.csv").string() + " > " + (dir / "back.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "back.txt", std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(back, text);
  std::filesystem::remove_all(dir);
}

// Over the whole Basic Multilingual Plane (code page 932 has nothing beyond
// it): a character is encodable exactly when Python's cp932 decoder, which
// follows the Windows table, yields it from some byte sequence, and the bytes
// we write decode back to it.
TEST(EncodeShiftJis, EncodableCharactersAreThoseAnIndependentDecoderYields) {
  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
  const std::filesystem::path dir = calverond::test_support::make_temp_dir("shift_jis_bmp");
  {
    // The enclosing block closes this stream, and so flushes it, before the script reads the file.
    std::ofstream out(dir / "forms.txt", std::ios::binary);
    static const char* digits = "0123456789ABCDEF";
    for (char32_t c = 0; c < 0x10000; ++c) {
      // Surrogates are not characters and have no valid UTF-8 form.
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      std::string utf8;
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else if (c < 0x800) {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        // For example, U+3042 gives E3 81 82.
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
      auto r = encode_shift_jis(utf8, false);
      if (!r) {
        // Only the lost-character error counts as "not encodable"; a conversion failure here would
        // mean the UTF-8 built above was rejected.
        ASSERT_EQ(r.error(), "Shift_JISで出せない文字があります。保存前の確認が必要です") << static_cast<unsigned>(c);
        continue;
      }
      // One line per character, code point then bytes: U+3042 gives "3042 82A0". Hex text keeps
      // control characters such as LF from breaking the line format.
      out << std::hex << static_cast<unsigned>(c) << ' ';
      for (unsigned char b : *r) out << digits[b >> 4] << digits[b & 15];
      out << '\n';
    }
  }
  // The image comes from strict decoding of each single byte and each pair with lead 81-FF and
  // trail 40-FF. The len(d) == 1 test drops pairs that are really two single-byte characters, such
  // as B1 B2. Decoding our own bytes uses 'replace', so a bad sequence is counted as wrong instead
  // of stopping the script.
  const std::string script =
      "import sys\n"
      "ours = {}\n"
      "for line in open(sys.argv[1]):\n"
      "    c, b = line.split()\n"
      "    ours[int(c, 16)] = bytes.fromhex(b)\n"
      "image = set()\n"
      "seqs = [bytes([b]) for b in range(256)] + [bytes([l, t]) for l in range(0x81, 0x100) for t in range(0x40, "
      "0x100)]\n"
      "for s in seqs:\n"
      "    try:\n"
      "        d = s.decode('cp932')\n"
      "    except UnicodeDecodeError:\n"
      "        continue\n"
      "    if len(d) == 1:\n"
      "        image.add(ord(d))\n"
      "wrong = [c for c, b in ours.items() if b.decode('cp932', 'replace') != chr(c)]\n"
      "print(len(set(ours) - image), len(image - set(ours)), len(wrong), len(ours), end='')\n";
  { std::ofstream(dir / "check.py", std::ios::binary) << script; }
  const std::string cmd = "python3 " + (dir / "check.py").string() + " " + (dir / "forms.txt").string() + " > " +
                          (dir / "result.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "result.txt", std::ios::binary);
  std::string result((std::istreambuf_iterator<char>(in)), {});
  // Not in the decoder's image, missing from ours, decoding to another
  // character, and the number of encodable characters.
  EXPECT_EQ(result, "0 0 0 9402");
  std::filesystem::remove_all(dir);
}

TEST(ShiftJisIssues, ListsEveryLostCharacterPerCellInOrder) {
  struct Case {
    Cells cells;
    Issues expected;
  };
  // There is one list per cell, empty when nothing is lost, and repeats are kept. The wave dash 〜
  // (U+301C) is lost, while the look-alike ～ (U+FF5E) in the round-trip test is encodable, so take
  // care not to swap them when editing.
  const Case cases[] = {
      {{"abc", "😀😀x", ""}, {{}, {"😀", "😀"}, {}}},
      {{"〜と〜と¥", "é-e", "㈱①ｱ"}, {{"〜", "〜", "¥"}, {"é"}, {}}},
      {{"𠮷野家", "−‖¢"}, {{"𠮷"}, {"−", "‖", "¢"}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    auto r = shift_jis_issues(c.cells);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.expected);
  }
}

TEST(ShiftJisIssues, InvalidUtf8FailsTheWholeCall) {
  // E3 opens a three-byte sequence, but only one continuation byte follows. The valid first cell
  // does not yield a partial result.
  auto r = shift_jis_issues({"ok", "bad\xe3\x81"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Shift_JISへの変換に失敗しました");
}

}  // namespace
