#include "shift_jis.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

  auto allowed = encode_shift_jis(text, true);
  ASSERT_TRUE(allowed) << allowed.error();
  // 氏名,備考 CR LF ?田,?と? CR LF
  const std::string expected =
      "\x8E\x81\x96\xBC,\x94\xF5\x8D\x6C\r\n"
      "?\x93\x63,?\x82\xC6?\r\n";
  EXPECT_EQ(*allowed, expected);
}

TEST(EncodeShiftJis, InvalidUtf8IsAConversionFailure) {
  auto r = encode_shift_jis("abc\xff", true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Shift_JISへの変換に失敗しました");
}

// Python's own cp932 codec reads what we wrote; for text without lost
// characters it must give the original back.
TEST(EncodeShiftJis, OutputDecodesWithAnIndependentReader) {
  const std::string text =
      "会社名,作業員,資格\r\n"
      "㈱カルヴェロン建設,山田 太郎,①玉掛け\r\n"
      "ｶﾙｳﾞｪﾛﾝ,髙橋～＼￢∵≒ⅰⅱⅲⅠ№℡,\"a,b\"\r\n";
  auto r = encode_shift_jis(text, false);
  ASSERT_TRUE(r) << r.error();

  char tmpl[] = "/tmp/shift_jis_test.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  { std::ofstream(dir / "out.csv", std::ios::binary) << *r; }
  const std::string cmd = "python3 -c \"import sys; sys.stdout.buffer.write(open(sys.argv[1],'rb').read()"
                          ".decode('cp932').encode('utf-8'))\" " +
                          (dir / "out.csv").string() + " > " + (dir / "back.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "back.txt", std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(back, text);
  std::filesystem::remove_all(dir);
}

TEST(ShiftJisIssues, ListsEveryLostCharacterPerCellInOrder) {
  struct Case {
    Cells cells;
    Issues expected;
  };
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
  auto r = shift_jis_issues({"ok", "bad\xe3\x81"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Shift_JISへの変換に失敗しました");
}

}  // namespace
