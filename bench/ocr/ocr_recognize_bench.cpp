// Whole recognition of an A4 page at 200 dpi (1654 × 2339 grey pixels) with a
// realistic amount of text, through the command body and the JSON answer.
// Reports, from the same runs, the time spent inside ONNX Runtime's Run and
// the share of the pipeline's own work (preparation, geometry, crops,
// decoding, JSON).
//
// The page is rendered once with ImageMagick and the Noto CJK font.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
        "株式会社山田建設 東京都中央区1-2-3", "工事名称 新築工事 鉄骨造三号棟", "作業員 中村太郎 電話番号 03-1234-5678",
        "期間 2024年6月12日 から 2025年3月31日", "安全管理計画書 第12号 ABC-4567", "現場住所 大阪市中区 4-5-6",
    };
    std::string args = text_at(500, 150, 56, "安全管理計画書");
    for (int i = 0; i < 30; ++i) args += text_at(140, 260 + 62 * i, 34, rows[i % rows.size()] + " " + std::to_string(i + 1));
    args += "-fill none -stroke black -strokewidth 3 -draw 'rectangle 120,2150 1530,2290' "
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
  ocr_recognize("bench", page.width, page.height, page.grey, std::move(state), process_ocr_engine(),
                [](std::function<void()> work) { work(); },
                [&](calverond::Result<std::vector<OcrLine>> r) {
                  if (!r) std::abort();
                  *lines = r->size();
                  json = ocr_lines_json(*r);
                });
  return json;
}

void BM_OcrRecognizeA4(benchmark::State& st) {
  const Page& page = a4_page();
  auto state = std::make_shared<OcrState>();
  size_t lines = 0;
  recognize_once(page, state, &lines);  // builds the engine; not measured
  OcrEngine* engine = process_ocr_engine().built_engine();
  double total_ns = 0, run_ns = 0;
  for (auto _ : st) {
    const uint64_t run_before = engine->run_nanoseconds();
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(recognize_once(page, state, &lines));
    total_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    run_ns += static_cast<double>(engine->run_nanoseconds() - run_before);
  }
  const double n = static_cast<double>(st.iterations());
  st.counters["lines"] = static_cast<double>(lines);
  st.counters["total_ms"] = total_ns / n / 1e6;
  st.counters["ort_run_ms"] = run_ns / n / 1e6;
  st.counters["pipeline_pct"] = 100.0 * (total_ns - run_ns) / total_ns;
}
BENCHMARK(BM_OcrRecognizeA4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
