// Recognitions through the command with the embedded models, on pages
// rendered at test time with ImageMagick and the Noto CJK font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_support.h"
#include "ocr_command/ocr_commands.h"
#include "ocr_geometry/ocr_text.h"
#include "ocr_rapid/embedded_models.h"

namespace calverond::ocr {
namespace {

using testing::Reply;
using testing::Threads;

constexpr const char* kFont = "Noto-Sans-CJK-JP";

struct Page {
  uint64_t width = 0, height = 0;
  std::vector<uint8_t> grey;
};

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/calverond-ocr-e2e-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Reads a binary 8-bit PGM.
Page read_pgm(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  uint64_t w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  Page p{w, h, std::vector<uint8_t>(w * h)};
  in.read(reinterpret_cast<char*>(p.grey.data()), static_cast<std::streamsize>(p.grey.size()));
  if (magic != "P5" || maxval != 255 || !in) ADD_FAILURE() << "bad PGM " << file;
  return p;
}

// Runs ImageMagick with `args` between a white canvas and the grey output.
Page render(const TempDir& dir, uint64_t w, uint64_t h, const std::string& args) {
  const auto out = dir.path() / "page.pgm";
  const std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:white -font " + kFont +
                          " -fill black " + args + " -colorspace Gray -depth 8 pgm:" + quoted(out.string());
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "convert failed: " << cmd;
  return read_pgm(out);
}

std::string text_at(int x, int y, int size, const std::string& text) {
  return "-pointsize " + std::to_string(size) + " -annotate +" + std::to_string(x) + "+" + std::to_string(y) + " " +
         quoted(text);
}

std::u32string code_points(const std::string& s) {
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

size_t edit_distance(const std::u32string& a, const std::u32string& b) {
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

Result<std::vector<OcrLine>> recognize(const std::string& id, const Page& page) {
  auto state = std::make_shared<OcrState>();
  Threads threads;
  Reply reply;
  ocr_recognize(id, page.width, page.height, page.grey, state, process_ocr_engine(), threads.runner(),
                reply.callback());
  return reply.wait();
}

std::string joined(const std::vector<OcrLine>& lines) {
  std::string all;
  for (const auto& l : lines) all += l.text + " | ";
  return all;
}

// Ink extent (x0, y0, x1, y1) of the dark pixels inside a band of rows.
std::array<int, 4> ink(const Page& p, int y0, int y1) {
  int minx = INT32_MAX, miny = INT32_MAX, maxx = -1, maxy = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < static_cast<int>(p.width); ++x)
      if (p.grey[y * p.width + x] < 128) {
        minx = std::min(minx, x), maxx = std::max(maxx, x);
        miny = std::min(miny, y), maxy = std::max(maxy, y);
      }
  return {minx, miny, maxx + 1, maxy + 1};
}

TEST(OcrEndToEnd, ReadsLinesInReadingOrderWithTheirBoxes) {
  TempDir dir;
  const std::vector<std::string> lines{
      "安全管理計画書 2024年5月",
      "株式会社山田建設 東京都",
      "工事名称 新築工事 ABC-123",
      "作業員 中村太郎 03-1234-5678",
  };
  std::string args;
  for (size_t i = 0; i < lines.size(); ++i) args += text_at(80, 110 + 100 * static_cast<int>(i), 40, lines[i]) + " ";
  const std::string upside_down = "現場住所 大阪市中区 1-2-3";
  args += "\\( -size 800x70 xc:white -font " + std::string(kFont) + " " + text_at(10, 52, 40, upside_down) +
          " -rotate 180 \\) -geometry +80+460 -composite ";
  const Page page = render(dir, 1240, 620, args);

  auto r = recognize("page-1", page);
  ASSERT_TRUE(r.ok()) << r.error();
  std::u32string want, got;
  for (const auto& l : lines) want += code_points(l);
  want += code_points(upside_down);
  for (const auto& l : *r) got += code_points(l.text);
  const double cer = static_cast<double>(edit_distance(want, got)) / static_cast<double>(want.size());
  std::printf("character error rate %.4f over %zu characters: %s\n", cer, want.size(), joined(*r).c_str());
  // Measured here: 0.027 (東 read as its simplified form, 築 missed).
  EXPECT_LE(cer, 0.08) << joined(*r);

  // Each plain line's box surrounds its ink within a few pixels.
  for (size_t i = 0; i < lines.size(); ++i) {
    const int base = 110 + 100 * static_cast<int>(i);
    const auto want_box = ink(page, base - 50, base + 20);
    const auto it = std::find_if(r->begin(), r->end(), [&](const OcrLine& l) {
      return l.box[0][1] < static_cast<float>(want_box[3]) && l.box[2][1] > static_cast<float>(want_box[1]);
    });
    ASSERT_NE(it, r->end()) << lines[i];
    float x0 = 1e9f, y0 = 1e9f, x1 = -1, y1 = -1;
    for (const auto& c : it->box) {
      x0 = std::min(x0, c[0]), x1 = std::max(x1, c[0]);
      y0 = std::min(y0, c[1]), y1 = std::max(y1, c[1]);
    }
    std::printf("line %zu: ink %d,%d-%d,%d box %.0f,%.0f-%.0f,%.0f score %s\n", i, want_box[0], want_box[1],
                want_box[2], want_box[3], x0, y0, x1, y1, float_text(it->score).c_str());
    EXPECT_NEAR(x0, want_box[0], 5) << lines[i];
    EXPECT_NEAR(y0, want_box[1], 5) << lines[i];
    EXPECT_NEAR(x1, want_box[2], 5) << lines[i];
    EXPECT_NEAR(y1, want_box[3], 5) << lines[i];
    EXPECT_GE(it->score, 0.5f);
    EXPECT_LE(it->score, 1.0f);
  }
}

TEST(OcrEndToEnd, ReadsTheCellsOfARuledTableRowByRow) {
  TempDir dir;
  std::string args =
      "-fill none -stroke black -strokewidth 3 -draw 'rectangle 60,60 1100,400' -draw 'line 60,230 1100,230' "
      "-draw 'line 420,60 420,400' -stroke none -fill black ";
  args += text_at(100, 165, 44, "名称") + " " + text_at(460, 165, 44, "鉄骨造 三号棟") + " ";
  args += text_at(100, 335, 44, "期間") + " " + text_at(460, 335, 44, "2024年6月 12日") + " ";
  const Page page = render(dir, 1160, 460, args);
  auto r = recognize("table", page);
  ASSERT_TRUE(r.ok()) << r.error();
  std::u32string got;
  for (const auto& l : *r) got += code_points(l.text);
  const std::u32string want = code_points("名称鉄骨造三号棟期間2024年6月12日");
  const double cer = static_cast<double>(edit_distance(want, got)) / static_cast<double>(want.size());
  std::printf("table: character error rate %.4f: %s\n", cer, joined(*r).c_str());
  // Measured here: 0.05 (棟 read as its simplified form).
  EXPECT_LE(cer, 0.15) << joined(*r);
}

TEST(OcrEndToEnd, BlankPageAnswersNothing) {
  Page page{800, 600, std::vector<uint8_t>(800 * 600, 255)};
  auto r = recognize("blank", page);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r->empty());
}

// A4 at 200 dpi with many lines: long enough that a call made while it runs
// finds it registered, and that a cancellation reaches a running inference.
Page busy_page(const TempDir& dir) {
  std::string args;
  for (int i = 0; i < 40; ++i) args += text_at(120, 120 + 55 * i, 34, "株式会社山田建設 工事名称 新築工事 第" + std::to_string(i) + "号") + " ";
  return render(dir, 1654, 2339, args);
}

TEST(OcrEndToEnd, BusyWhileOneRunsAndCancelStopsIt) {
  TempDir dir;
  const Page page = busy_page(dir);
  auto state = std::make_shared<OcrState>();
  OcrEngineCell& engine = process_ocr_engine();
  {
    Threads threads;
    Reply first, second;
    ocr_recognize("long", page.width, page.height, page.grey, state, engine, threads.runner(), first.callback());
    ocr_recognize("other", 100, 100, std::vector<uint8_t>(10000, 255), state, engine, threads.runner(),
                  second.callback());
    EXPECT_EQ(second.wait().error(), kOcrBusyText);
    // Wait until an inference is in progress, then cancel it.
    std::shared_ptr<OcrJob> job;
    {
      std::lock_guard lock(state->mu);
      ASSERT_EQ(state->jobs.count("long"), 1u);
      job = state->jobs.at("long");
    }
    while (!first.answered()) {
      {
        std::lock_guard lock(job->run_mu);
        if (job->run_options) break;
      }
      std::this_thread::yield();
    }
    ocr_cancel(*state, "long");
    EXPECT_EQ(first.wait().error(), kOcrFailureText);
  }
  EXPECT_TRUE(state->jobs.empty());

  const Page small = render(dir, 700, 120, text_at(40, 75, 40, "工事名称 ABC-123"));
  Threads threads;
  Reply next;
  ocr_recognize("after", small.width, small.height, small.grey, state, engine, threads.runner(), next.callback());
  auto r = next.wait();
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(code_points((*r)[0].text), code_points("工事名称ABC-123"));
}

}  // namespace
}  // namespace calverond::ocr
