// The twenty-line A4 form page of the OCR tests and benchmark: lines of site
// safety forms (company names, dates in 令和 and Western form, addresses,
// licence names with kana, telephone numbers) as ImageMagick drawing options.
#pragma once

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace calverond::ocr::testing {

// The text as one shell word.
inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// ImageMagick options that draw `text` with its baseline's left end at (x, y).
inline std::string text_at(int x, int y, int size, const std::string& text) {
  return "-pointsize " + std::to_string(size) + " -annotate +" + std::to_string(x) + "+" + std::to_string(y) + " " +
         quoted(text);
}

// Code points of a UTF-8 text without its spaces (ASCII and ideographic),
// for character error rates.
inline std::u32string code_points(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    if (cp != U' ' && cp != U'\u3000') out.push_back(cp);
    i += len;
  }
  return out;
}

// Levenshtein distance between two texts of code points.
inline size_t edit_distance(const std::u32string& a, const std::u32string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// Lines of site safety forms: company names, dates in 令和 and Western form,
// addresses, licence names with kana, telephone numbers.
inline const std::vector<std::string>& form_lines() {
  static const std::vector<std::string> lines{
      "安全衛生管理計画書",
      "提出日 令和6年4月15日",
      "元請会社 株式会社山田建設",
      "所在地 東京都千代田区丸の内二丁目7番3号",
      "電話番号 03-1234-5678",
      "工事名称 西新宿三丁目ビル新築工事",
      "工期 2024年5月1日から2025年3月31日まで",
      "作業所長 中村 太郎",
      "フォークリフト運転技能講習 修了",
      "玉掛け技能講習 第2024-0315号",
      "小型移動式クレーン運転技能講習",
      "高所作業車運転技能講習 令和5年9月20日",
      "有機溶剤作業主任者 佐藤 花子",
      "健康診断受診日 2024年3月8日",
      "血圧 128/82 異常なし",
      "緊急連絡先 090-8765-4321",
      "協力会社 有限会社ミヤコ電設",
      "住所 大阪府大阪市北区梅田一丁目1番",
      "安全帯 フルハーネス型 使用",
      "危険予知活動 毎朝8時00分から実施",
  };
  return lines;
}

// The form lines from `first` to `last`, one every 100 rows; the title in the
// bold face, then sans-serif and serif lines in turn.
inline std::string form_args(size_t first, size_t last) {
  std::string args;
  for (size_t i = first; i < last; ++i) {
    const char* font = i == 0 ? "Noto-Sans-CJK-JP-Bold" : i % 2 ? "Noto-Sans-CJK-JP" : "Noto-Serif-CJK-JP";
    args += std::string("-font ") + font + " " +
            text_at(140, 180 + 100 * static_cast<int>(i - first), i == 0 ? 52 : 40, form_lines()[i]) + " ";
  }
  return args;
}

// Shell command that renders a page as a scanner gives it: drawn with `args`
// on a white w × h page, turned by `degrees` on a white background and cut
// back to its size, light noise (fixed seed), saved as JPEG at quality 80
// into `jpg`, and read back from it as 8-bit grey into the PGM file `pgm`.
inline std::string scan_command(uint64_t w, uint64_t h, const std::string& args, double degrees, const std::string& jpg,
                                const std::string& pgm) {
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  std::ostringstream deg;
  deg << degrees;
  return "convert -size " + size + " xc:white -fill black " + args + " -background white -rotate " + deg.str() +
         " -gravity center -extent " + size +
         " -seed 7 -attenuate 0.25 +noise Gaussian -colorspace Gray -quality 80 jpg:" + quoted(jpg) + " && convert " +
         quoted(jpg) + " -colorspace Gray -depth 8 pgm:" + quoted(pgm);
}

}  // namespace calverond::ocr::testing
