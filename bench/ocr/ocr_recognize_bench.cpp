// Whole recognition of an A4 page at 200 dpi (1654 × 2339 grey pixels) with a
// realistic amount of text, through the command body and the JSON answer.
// Reports, from the same runs, the time spent inside ONNX Runtime's Run and
// the share of the pipeline's own work (preparation, geometry, crops,
// decoding, JSON).
//
// The page is rendered once with ImageMagick and the Noto CJK font.
//
// A second benchmark reads the twenty-line form page of the end-to-end tests
// (scanned: turned by 1°, light noise, JPEG) and, on the same page image,
// Debian's `tesseract` with its Japanese data when it is installed
// (bench/ocr/run.sh installs it): times, their ratio and both character error
// rates.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "form_page.h"
#include "ocr_command/ocr_commands.h"
#include "ocr_rapid/embedded_models.h"

namespace {

using namespace calverond::ocr;

struct Page {
  uint64_t width = 0, height = 0;
  std::vector<uint8_t> grey;
};

std::string text_at(int x, int y, int size, const std::string& text) {
  return "-pointsize " + std::to_string(size) + " -annotate +" + std::to_string(x) + "+" + std::to_string(y) + " '" +
         text + "' ";
}

const Page& a4_page() {
  static const Page page = [] {
    const std::vector<std::string> rows{
        "株式会社山田建設 東京都中央区1-2-3",    "工事名称 新築工事 鉄骨造三号棟",
        "作業員 中村太郎 電話番号 03-1234-5678", "期間 2024年6月12日 から 2025年3月31日",
        "安全管理計画書 第12号 ABC-4567",        "現場住所 大阪市中区 4-5-6",
    };
    std::string args = text_at(500, 150, 56, "安全管理計画書");
    for (int i = 0; i < 30; ++i)
      args += text_at(140, 260 + 62 * i, 34, rows[i % rows.size()] + " " + std::to_string(i + 1));
    args +=
        "-fill none -stroke black -strokewidth 3 -draw 'rectangle 120,2150 1530,2290' "
        "-draw 'line 520,2150 520,2290' -stroke none -fill black ";
    args += text_at(160, 2235, 40, "備考") + text_at(560, 2235, 40, "機械 材料 数量 100");
    char dir[] = "/tmp/calverond-ocr-bench-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    const std::string out = std::string(dir) + "/a4.pgm";
    const std::string cmd = "convert -size 1654x2339 xc:white -font Noto-Sans-CJK-JP -fill black " + args +
                            " -colorspace Gray -depth 8 pgm:" + out;
    if (std::system(cmd.c_str()) != 0) std::abort();
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    Page p;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    in.get();
    p.grey.resize(p.width * p.height);
    in.read(reinterpret_cast<char*>(p.grey.data()), static_cast<std::streamsize>(p.grey.size()));
    std::filesystem::remove_all(dir);
    return p;
  }();
  return page;
}

// One command call, the blocking work run in place; answers the JSON text.
std::string recognize_once(const Page& page, std::shared_ptr<OcrState> state, size_t* lines) {
  std::string json;
  ocr_recognize(
      "bench", page.width, page.height, page.grey, std::move(state), process_ocr_engine(),
      [](std::function<void()> work) { work(); },
      [&](calverond::Result<std::vector<OcrLine>> r) {
        if (!r) std::abort();
        *lines = r->size();
        json = ocr_lines_json(*r);
      });
  return json;
}

// Runs `read` once to build the engine (not measured), then once per
// iteration; sets the lines, time and overhead counters and answers the mean
// time of one page in nanoseconds.
template <typename Read>
double measure_pages(benchmark::State& st, Read read, const size_t& lines) {
  read();
  OcrEngine* engine = process_ocr_engine().built_engine();
  double total_ns = 0, run_ns = 0;
  for (auto _ : st) {
    const uint64_t run_before = engine->run_nanoseconds();
    const auto t0 = std::chrono::steady_clock::now();
    read();
    total_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    run_ns += static_cast<double>(engine->run_nanoseconds() - run_before);
  }
  const double n = static_cast<double>(st.iterations());
  st.counters["lines"] = static_cast<double>(lines);
  st.counters["total_ms"] = total_ns / n / 1e6;
  st.counters["ort_run_ms"] = run_ns / n / 1e6;
  st.counters["pipeline_pct"] = 100.0 * (total_ns - run_ns) / total_ns;
  return total_ns / n;
}

void BM_OcrRecognizeA4(benchmark::State& st) {
  const Page& page = a4_page();
  auto state = std::make_shared<OcrState>();
  size_t lines = 0;
  measure_pages(
      st, [&] { benchmark::DoNotOptimize(recognize_once(page, state, &lines)); }, lines);
}
BENCHMARK(BM_OcrRecognizeA4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

struct FormPage {
  std::string dir, pgm;
  Page page;
};

// A temporary folder removed when the process ends.
struct ProcessTempDir {
  std::string path;
  ProcessTempDir() {
    char tmpl[] = "/tmp/calverond-ocr-form-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    path = tmpl;
  }
  ~ProcessTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const FormPage& form_page() {
  // The files stay for every run of the process's benchmarks.
  static const ProcessTempDir dir;
  static const FormPage form = [] {
    FormPage f{dir.path, dir.path + "/form.pgm", {}};
    const std::string cmd =
        testing::scan_command(1654, 2339, testing::form_args(0, 20), 1.0, f.dir + "/form.jpg", f.pgm);
    if (std::system(cmd.c_str()) != 0) std::abort();
    std::ifstream in(f.pgm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> f.page.width >> f.page.height >> maxval;
    in.get();
    f.page.grey.resize(f.page.width * f.page.height);
    in.read(reinterpret_cast<char*>(f.page.grey.data()), static_cast<std::streamsize>(f.page.grey.size()));
    return f;
  }();
  return form;
}

double error_rate(const std::string& got) {
  std::u32string want;
  for (const auto& l : testing::form_lines()) want += testing::code_points(l);
  std::string flat = got;
  for (char& c : flat) {
    if (c == '\n' || c == '\r' || c == '\t' || c == '\f') c = ' ';
  }
  const std::u32string g = testing::code_points(flat);
  return static_cast<double>(testing::edit_distance(want, g)) / static_cast<double>(want.size());
}

bool tesseract_with_japanese() {
  return std::system("command -v tesseract >/dev/null 2>&1 && tesseract --list-langs 2>/dev/null | grep -qx jpn") == 0;
}

void BM_FormPageAgainstTesseract(benchmark::State& st) {
  const FormPage& form = form_page();
  auto state = std::make_shared<OcrState>();
  size_t lines = 0;
  std::string text;
  auto read_ours = [&] {
    ocr_recognize(
        "bench", form.page.width, form.page.height, form.page.grey, state, process_ocr_engine(),
        [](std::function<void()> work) { work(); },
        [&](calverond::Result<std::vector<OcrLine>> r) {
          if (!r) std::abort();
          lines = r->size();
          text.clear();
          for (const auto& l : *r) text += l.text + "\n";
        });
  };
  const double ours_ns = measure_pages(st, read_ours, lines);
  st.counters["cer_pct"] = 100.0 * error_rate(text);

  if (!tesseract_with_japanese()) {
    st.SetLabel("tesseract with Japanese data not installed (bench/ocr/run.sh installs it)");
    return;
  }
  const std::string out = form.dir + "/tesseract";
  const std::string cmd =
      "tesseract " + testing::quoted(form.pgm) + " " + testing::quoted(out) + " -l jpn >/dev/null 2>&1";
  double tess_ns = 0;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) std::abort();
    tess_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  }
  std::ifstream in(out + ".txt", std::ios::binary);
  const std::string tess_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  st.counters["tesseract_ms"] = tess_ns / 3 / 1e6;
  st.counters["tesseract_cer_pct"] = 100.0 * error_rate(tess_text);
  st.counters["ours_over_tesseract"] = ours_ns / (tess_ns / 3);
}
BENCHMARK(BM_FormPageAgainstTesseract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
