// backup_save of a copy holding 5,000,000 numbers, as reals and as integers
// of the same text length: the content check must not make reals cost far
// more than integers (the goal: within twice). The copy is written to a
// temporary folder each time, as a save does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "backup/backup_store.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNumbers = 5'000'000;

// {"version":"1.1.0","data":{"readings":[…]}} with every number 10
// characters long: "123.456789" as reals, "1234567890" as integers.
std::string copy_text(bool reals) {
  std::mt19937 rng(7);
  std::string json = R"({"version":"1.1.0","app":"Calverond","data":{"readings":[)";
  json.reserve(kNumbers * 11 + 128);
  char buf[32];
  for (std::size_t i = 0; i < kNumbers; ++i) {
    if (i) json += ',';
    const unsigned v = 100'000'000 + rng() % 900'000'000;
    const int n = reals ? std::snprintf(buf, sizeof buf, "%u.%06u", v / 1'000'000, v % 1'000'000)
                        : std::snprintf(buf, sizeof buf, "%u%u", v / 100'000'000, v);
    json.append(buf, static_cast<std::size_t>(n));
  }
  json += "]}}";
  return json;
}

void BM_BackupSave(benchmark::State& state) {
  const bool reals = state.range(0) == 1;
  const std::string json = copy_text(reals);
  std::string templ = (fs::temp_directory_path() / "calverond-bench-XXXXXX").string();
  if (!mkdtemp(templ.data())) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const fs::path app_data = templ;
  auto now = std::chrono::system_clock::now();
  for (auto _ : state) {
    now += std::chrono::seconds(1);
    auto saved = calverond::backup::backup_save(app_data, "restore", json, now);
    if (!saved) state.SkipWithError(saved.error().c_str());
    benchmark::DoNotOptimize(saved);
  }
  state.SetLabel(reals ? "5,000,000 reals" : "5,000,000 integers of the same length");
  state.counters["json_MB"] = static_cast<double>(json.size()) / 1e6;
  fs::remove_all(app_data);
}
BENCHMARK(BM_BackupSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The content check alone, without the write.
void BM_BackupContentCheck(benchmark::State& state) {
  const bool reals = state.range(0) == 1;
  const std::string json = copy_text(reals);
  for (auto _ : state) {
    auto checked = calverond::backup::check_backup_content(json);
    if (!checked) state.SkipWithError(checked.error().c_str());
    benchmark::DoNotOptimize(checked);
  }
  state.SetLabel(reals ? "reals" : "integers");
}
BENCHMARK(BM_BackupContentCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
