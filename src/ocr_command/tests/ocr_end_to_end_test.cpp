// Recognitions through the command with the embedded models, on pages
// rendered at test time with ImageMagick and the Noto CJK font.
#include <gtest/gtest.h>

#include "os_test_support.h"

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
#include "form_page.h"
#include "ocr_command/ocr_commands.h"
#include "ocr_geometry/ocr_text.h"
#include "ocr_rapid/embedded_models.h"

namespace calverond::ocr {
namespace {

using testing::code_points;
using testing::edit_distance;
using testing::form_args;
using testing::form_lines;
using testing::quoted;
using testing::Reply;
using testing::text_at;
using testing::Threads;

// The pages hold kanji, so the font named here must have Japanese glyphs.
constexpr const char* kFont = "Noto-Sans-CJK-JP";

// Pixels lie row by row without padding, one byte each, from 0 for black to 255 for white, so grey
// holds width × height bytes.
struct Page {
  uint64_t width = 0, height = 0;
  std::vector<uint8_t> grey;
};

// Owns one directory for the length of a test. Pass it by reference: a copy would delete the
// directory at its own end while the first object still uses it.
class TempDir {
 public:
  TempDir() { path_ = calverond::test_support::make_temp_dir("calverond-ocr-e2e"); }
  ~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Reads a binary 8-bit PGM.
Page read_pgm(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  uint64_t w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  // Exactly one whitespace byte parts the header from the pixels. Skipping more would eat a first
  // pixel that happens to have the value of a space, 32.
  in.get();
  Page p{w, h, std::vector<uint8_t>(w * h)};
  in.read(reinterpret_cast<char*>(p.grey.data()), static_cast<std::streamsize>(p.grey.size()));
  // A file with fewer than w × h pixel bytes leaves the stream failed and is caught here too.
  // ADD_FAILURE marks the test as failed but lets it go on, so the page is still returned.
  if (magic != "P5" || maxval != 255 || !in) ADD_FAILURE() << "bad PGM " << file;
  return p;
}

// Runs ImageMagick with `args` between a white canvas and the grey output.
Page render(const TempDir& dir, uint64_t w, uint64_t h, const std::string& args) {
  // Each call overwrites the same file, which is fine because the page is read into memory before
  // returning. Font and fill stand before `args` so that they apply to its text, and the change to
  // 8-bit grey stands after it so that the result is what read_pgm accepts.
  const auto out = dir.path() / "page.pgm";
  const std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:white -font " + kFont +
                          " -fill black " + args + " -colorspace Gray -depth 8 pgm:" + quoted(out.string());
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "convert failed: " << cmd;
  return read_pgm(out);
}

// A page as a scanner gives it (see scan_command).
Page render_scan(const TempDir& dir, uint64_t w, uint64_t h, const std::string& args, double degrees) {
  const auto out = dir.path() / "scan.pgm";
  const std::string cmd = testing::scan_command(w, h, args, degrees, (dir.path() / "scan.jpg").string(), out.string());
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "convert failed: " << cmd;
  return read_pgm(out);
}

// A fresh OcrState means no earlier recognition can make this one busy, while the engine is the
// one shared by the whole process. The call blocks until the answer is there.
Result<std::vector<OcrLine>> recognize(const std::string& id, const Page& page) {
  auto state = std::make_shared<OcrState>();
  Threads threads;
  Reply reply;
  ocr_recognize(id, page.width, page.height, page.grey, state, process_ocr_engine(), threads.runner(),
                reply.callback());
  return reply.wait();
}

// Used for messages only; the bars show where a line was split or merged.
std::string joined(const std::vector<OcrLine>& lines) {
  std::string all;
  for (const auto& l : lines) all += l.text + " | ";
  return all;
}

// Ink extent (x0, y0, x1, y1) of the dark pixels inside a band of rows.
std::array<int, 4> ink(const Page& p, int y0, int y1) {
  // The starting values are reversed so that the first dark pixel sets all four. The band is not
  // clamped, so y0 and y1 must lie within the page.
  int minx = INT32_MAX, miny = INT32_MAX, maxx = -1, maxy = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < static_cast<int>(p.width); ++x)
      if (p.grey[y * p.width + x] < 128) {
        minx = std::min(minx, x), maxx = std::max(maxx, x);
        miny = std::min(miny, y), maxy = std::max(maxy, y);
      }
  // The far ends are one past the last dark pixel: a single one at (7, 9) gives 7, 9, 8, 10. A
  // band without ink gives INT32_MAX for the near ends and 0 for the far ones.
  return {minx, miny, maxx + 1, maxy + 1};
}

// Draws four upright lines and, below them, one line turned by 180°. All lines are compared as one
// string, so a wrong reading order costs edits just as wrong characters do.
TEST(OcrEndToEnd, ReadsLinesInReadingOrderWithTheirBoxes) {
  // Where a reason is returned the test is skipped, not failed, and GTEST_SKIP leaves the body at
  // once. Every test here starts with this guard.
  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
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
  // The fifth line is drawn on a small canvas of its own and turned there, before being laid at
  // (80, 460). Turning it on the main canvas would turn the other four lines as well.
  args += "\\( -size 800x70 xc:white -font " + std::string(kFont) + " " + text_at(10, 52, 40, upside_down) +
          " -rotate 180 \\) -geometry +80+460 -composite ";
  const Page page = render(dir, 1240, 620, args);

  auto r = recognize("page-1", page);
  ASSERT_TRUE(r.ok()) << r.error();
  // Distances are taken over code points. Over UTF-8 bytes, one wrong kanji could count up to
  // three times.
  std::u32string want, got;
  for (const auto& l : lines) want += code_points(l);
  want += code_points(upside_down);
  for (const auto& l : *r) got += code_points(l.text);
  // Edits divided by the expected length: one stray character in about 70 gives 0.014. Surplus
  // text counts too, so the rate can go above 1.
  const double cer = static_cast<double>(edit_distance(want, got)) / static_cast<double>(want.size());
  std::printf("character error rate %.4f over %zu characters: %s\n", cer, want.size(), joined(*r).c_str());
  // Measured here: 0.014 (a stray "7" before 作業員).
  EXPECT_LE(cer, 0.05) << joined(*r);

  // Each plain line's box surrounds its ink within a few pixels.
  for (size_t i = 0; i < lines.size(); ++i) {
    const int base = 110 + 100 * static_cast<int>(i);
    // The band holds the ink of one line only: rows 60 to 129 for the first, 160 to 229 for the
    // second.
    const auto want_box = ink(page, base - 50, base + 20);
    // The box is found by its vertical overlap with the ink, not by its index, so an extra or
    // missing line cannot pair the others wrongly. Corner 0 is the top left of an upright line and
    // corner 2 its bottom right.
    const auto it = std::find_if(r->begin(), r->end(), [&](const OcrLine& l) {
      return l.box[0][1] < static_cast<float>(want_box[3]) && l.box[2][1] > static_cast<float>(want_box[1]);
    });
    ASSERT_NE(it, r->end()) << lines[i];
    // The four corners may be slightly tilted, so the rectangle around them is what gets compared
    // with the ink.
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
  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
  TempDir dir;
  // Two lines split the rectangle into four cells. The stroke is turned off and the black fill set
  // again before the text is added; otherwise the characters would be drawn as thick outlines with
  // nothing inside.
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
  // The order is the test: each label is followed by the cell to its right. Reading down the
  // columns would put 期間 straight after 名称 and cost edits.
  const std::u32string want = code_points("名称鉄骨造三号棟期間2024年6月12日");
  const double cer = static_cast<double>(edit_distance(want, got)) / static_cast<double>(want.size());
  std::printf("table: character error rate %.4f: %s\n", cer, joined(*r).c_str());
  // Measured here: 0.
  EXPECT_LE(cer, 0.05) << joined(*r);
}

// With the embedded models too, a page without text is a success with no lines, which a caller can
// tell from a failure.
TEST(OcrEndToEnd, BlankPageAnswersNothing) {
  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
  Page page{800, 600, std::vector<uint8_t>(800 * 600, 255)};
  auto r = recognize("blank", page);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r->empty());
}

// A4 at 200 dpi with many lines: long enough that a call made while it runs
// finds it registered, and that a cancellation reaches a running inference.
Page busy_page(const TempDir& dir) {
  // The last of the 40 lines is drawn at 120 + 55 × 39 = 2265, still inside the page height of
  // 2339.
  std::string args;
  for (int i = 0; i < 40; ++i)
    args += text_at(120, 120 + 55 * i, 34, "株式会社山田建設 工事名称 新築工事 第" + std::to_string(i) + "号") + " ";
  return render(dir, 1654, 2339, args);
}

// One state and one engine serve all three calls: "long" holds the state, "other" is turned away,
// and "after" must succeed once "long" has been cancelled. That last step shows that stopping an
// inference midway leaves both usable.
TEST(OcrEndToEnd, BusyWhileOneRunsAndCancelStopsIt) {
  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
  TempDir dir;
  const Page page = busy_page(dir);
  auto state = std::make_shared<OcrState>();
  OcrEngineCell& engine = process_ocr_engine();
  {
    Threads threads;
    Reply first, second;
    ocr_recognize("long", page.width, page.height, page.grey, state, engine, threads.runner(), first.callback());
    // 10000 bytes are right for 100 × 100 in grey, so only the running job can be the reason for
    // the refusal.
    ocr_recognize("other", 100, 100, std::vector<uint8_t>(10000, 255), state, engine, threads.runner(),
                  second.callback());
    EXPECT_EQ(second.wait().error(), kOcrBusyText);
    // Wait until an inference is in progress, then cancel it.
    std::shared_ptr<OcrJob> job;
    {
      // The lock keeps the worker from changing the map during the lookup. The copied shared_ptr
      // then keeps the job alive for the loop below, even if the worker unregisters it meanwhile.
      std::lock_guard lock(state->mu);
      ASSERT_EQ(state->jobs.count("long"), 1u);
      job = state->jobs.at("long");
    }
    // Ends when run_options is seen set, the sign of an inference in progress, or when the job has
    // already answered, so an early end cannot hang the test. If that early answer was a success,
    // the check for the failure text reports it.
    while (!first.answered()) {
      {
        std::lock_guard lock(job->run_mu);
        if (job->run_options) break;
      }
      // run_mu has been released by now, so the worker can take it between two looks.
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

// Lines are joined without a separator, so a split or merged line costs nothing here; callers
// check the number of lines themselves. want_lines must hold at least one character, since its
// length is the divisor.
double error_rate(const std::vector<std::string>& want_lines, const std::vector<OcrLine>& got_lines) {
  std::u32string want, got;
  for (const auto& l : want_lines) want += code_points(l);
  for (const auto& l : got_lines) got += code_points(l.text);
  return static_cast<double>(edit_distance(want, got)) / static_cast<double>(want.size());
}

// Lines are paired by index, so this also tests the order: "a", "b", "c" read as "b", "c" scores
// 0. Surplus lines on either side are not counted.
size_t exact_lines(const std::vector<std::string>& want_lines, const std::vector<OcrLine>& got_lines) {
  size_t n = 0;
  for (size_t i = 0; i < want_lines.size() && i < got_lines.size(); ++i) {
    n += code_points(want_lines[i]) == code_points(got_lines[i].text);
  }
  return n;
}

// The three bounds catch different faults: the error rate catches wrong characters, the line count
// splits and merges, and the exact count a wrong order. Up to two of the 20 lines may be misread.
TEST(OcrEndToEnd, ReadsAScannedA4FormPageOfTwentyLines) {
  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
  TempDir dir;
  const Page page = render_scan(dir, 1654, 2339, form_args(0, 20), 1.0);
  auto r = recognize("form", page);
  ASSERT_TRUE(r.ok()) << r.error();
  const double cer = error_rate(form_lines(), *r);
  const size_t exact = exact_lines(form_lines(), *r);
  std::printf("form page: %zu lines, %zu of 20 exact in reading order, character error rate %.4f: %s\n", r->size(),
              exact, cer, joined(*r).c_str());
  // Measured here: 0.0033, 19 of 20 lines exact (協 read as 脇).
  EXPECT_LE(cer, 0.03) << joined(*r);
  EXPECT_EQ(r->size(), 20u) << joined(*r);
  EXPECT_GE(exact, 18u) << joined(*r);
}

TEST(OcrEndToEnd, ReadsAnUpsideDownPage) {
  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
  TempDir dir;
  const std::vector<std::string> want(form_lines().begin() + 1, form_lines().begin() + 9);
  const Page page = render_scan(dir, 1654, 1200, form_args(1, 9), 180.0);
  auto r = recognize("upside-down", page);
  ASSERT_TRUE(r.ok()) << r.error();
  // Turned by 180°, the page's last line comes first.
  std::vector<OcrLine> upright(r->rbegin(), r->rend());
  const double cer = error_rate(want, upright);
  std::printf("upside-down page: %zu lines, character error rate %.4f: %s\n", r->size(), cer, joined(upright).c_str());
  // Measured here: 0.0000.
  EXPECT_LE(cer, 0.03) << joined(upright);
  EXPECT_EQ(r->size(), want.size()) << joined(upright);
}

// Crops classified and readings made by one recognition of `page`.
struct Readings {
  uint64_t crops = 0, readings = 0;
};

// The counters belong to the shared engine and still hold the runs of earlier tests, so only the
// difference across one recognition counts. Nothing else may use the engine in between. If the
// recognition fails, `lines` is left as it was.
Readings readings_of(const std::string& id, const Page& page, std::vector<OcrLine>& lines) {
  OcrEngineCell& cell = process_ocr_engine();
  // The engine exists once the process has recognised anything.
  if (cell.built_engine() == nullptr) (void)recognize("build", Page{32, 32, std::vector<uint8_t>(32 * 32, 255)});
  const OcrEngine* engine = cell.built_engine();
  // Without an engine both counts are 0 and would agree with each other; it is the caller's check
  // for 20 lines that then fails.
  if (engine == nullptr) return {};
  const uint64_t crops = engine->images_run(OcrModel::Classifier);
  const uint64_t readings = engine->images_run(OcrModel::Recogniser);
  auto r = recognize(id, page);
  if (r.ok()) lines = std::move(*r);
  return {engine->images_run(OcrModel::Classifier) - crops, engine->images_run(OcrModel::Recogniser) - readings};
}

// A page upright or upside down is read once per crop: only a crop the
// classifier sets against the rest of its page is read both ways. The lines
// of the turned page carry the text's own corners: each begins at its box's
// lower right.
TEST(OcrEndToEnd, EachCropOfAnUprightOrUpsideDownPageIsReadOnce) {
  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
  TempDir dir;
  for (const double degrees : {1.0, 180.0}) {
    const Page page = render_scan(dir, 1654, 2339, form_args(0, 20), degrees);
    std::vector<OcrLine> lines;
    const Readings n = readings_of("once", page, lines);
    std::printf("page turned by %.0f°: %llu crops, %llu readings, %zu lines\n", degrees,
                static_cast<unsigned long long>(n.crops), static_cast<unsigned long long>(n.readings), lines.size());
    EXPECT_EQ(lines.size(), 20u) << degrees << "°: " << joined(lines);
    // Crops may outnumber lines, because a crop whose reading is not kept adds no line.
    EXPECT_GE(n.crops, lines.size()) << degrees;
    // A crop read both ways adds one reading: two such crops among 20 would give 22.
    EXPECT_EQ(n.readings, n.crops) << degrees << "°: " << joined(lines);
    const bool turned = degrees > 90;
    for (const OcrLine& l : lines) {
      // Corner 0 is where the text begins. On the page tilted by 1° it lies left of corner 2, so
      // the first comparison is already false; turned by 180° it lies right of and below corner 2,
      // and both hold.
      const bool begins_lower_right = l.box[0][0] > l.box[2][0] && l.box[0][1] > l.box[2][1];
      EXPECT_EQ(begins_lower_right, turned) << degrees << "°: " << l.text;
    }
  }
}

// A long upright line squeezed into the classifier's 192 pixels sits near its
// turn threshold, and the height of its box moves with the lines around it:
// whatever shares the page, the line comes back upright and read.
TEST(OcrEndToEnd, LongUprightLineIsReadWhateverSharesThePage) {
  if (auto why = calverond::test_support::no_build_machine_tools()) GTEST_SKIP() << *why;
  TempDir dir;
  const std::string long_line =
      "令和6年10月1日から令和7年9月30日まで 第12回 日本建設工業株式会社 目黒区目黒1丁目2番3号 電話03-3791-0794";
  const std::vector<std::string> shorts{"作業員名簿", "安全衛生計画書", "工事名称",     "元請会社", "提出日",
                                        "現場代理人", "作業所長",       "施工体制台帳", "持込機械", "有機溶剤"};
  // Each round adds one short line and moves the long one down by 80: it is drawn at 320 with one
  // line above and at 1040 with ten. The gap to the line above stays 120, so what changes is how
  // many lines share the page.
  for (size_t n = 1; n <= shorts.size(); ++n) {
    std::string args = "-font " + std::string(kFont) + " ";
    for (size_t i = 0; i < n; ++i) args += text_at(150, 200 + 80 * static_cast<int>(i), 34, shorts[i]) + " ";
    args += text_at(110, 240 + 80 * static_cast<int>(n), 26, long_line);
    const Page page = render(dir, 1654, 2339, args);
    auto r = recognize("long-" + std::to_string(n), page);
    ASSERT_TRUE(r.ok()) << r.error();
    // This has to stop the test on a mismatch: only when the long line comes back in one piece,
    // with one line for each short text, is the last entry the one to judge.
    ASSERT_EQ(r->size(), n + 1) << n << " lines above: " << joined(*r);
    const OcrLine& last = r->back();
    const double cer = static_cast<double>(edit_distance(code_points(long_line), code_points(last.text))) /
                       static_cast<double>(code_points(long_line).size());
    std::printf("%zu lines above: score %s, character error rate %.4f: %s\n", n, float_text(last.score).c_str(), cer,
                last.text.c_str());
    EXPECT_LE(cer, 0.05) << n << " lines above: " << last.text;
    EXPECT_GE(last.score, 0.9f) << n << " lines above: " << last.text;
  }
}

}  // namespace
}  // namespace calverond::ocr
