// Decoding the pixel array of an OCR call: 12,000,000 bytes as JSON integers.
#include <benchmark/benchmark.h>

#include <random>

#include "lib/command.h"
#include "lib/tests/fake_app.h"

namespace {

using namespace calverond;

// The JSON text is built once, before the timed loop, so the measured time covers decode_args
// alone. The fixed seed 7 gives the same pixel values on each run, which keeps results comparable.
void BM_DecodePixels(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::mt19937 rng(7);
  std::string json = R"({"id":"page-1","width":4000,"height":3000,"pixels":[)";
  // A value takes at most three digits and a comma, so 4 bytes each; the 52-byte head and the
  // closing "]}" fit in the extra 64.
  json.reserve(n * 4 + 64);
  for (std::size_t i = 0; i < n; ++i) {
    if (i) json += ',';
    json += std::to_string(rng() % 256);
  }
  json += "]}";
  static constexpr lib::ArgSpec kArgs[] = {{"id", lib::ArgKind::Text},
                                           {"width", lib::ArgKind::Count},
                                           {"height", lib::ArgKind::Count},
                                           {"pixels", lib::ArgKind::ByteList}};
  const lib::CommandSpec spec{"ocr_recognize", kArgs, nullptr};
  lib::testing::FakeApp app;
  shell::Payload payload;
  payload.json = json;
  for (auto _ : state) {
    auto args = lib::decode_args(spec, payload, app);
    if (!args) state.SkipWithError(args.error().c_str());
    benchmark::DoNotOptimize(args);
  }
  // The rate counts JSON text read, not the n bytes decoded from it.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
  state.counters["json_MB"] = static_cast<double>(json.size()) / 1e6;
}
BENCHMARK(BM_DecodePixels)->Arg(12'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
