// A CREATE TRIGGER whose body holds 40,000 statements, run through the SQL
// pool: finding where such a statement ends must take time in proportion to
// its length (the goal: under 1 s, SQLite's own preparation included).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/plugins/sqlite_pool.h"

namespace {

namespace fs = std::filesystem;
using calverond::shell::SqlitePool;
using calverond::shell::SqlValues;

void BM_TriggerOfManyStatements(benchmark::State& state) {
  const int statements = static_cast<int>(state.range(0));
  std::string templ = (fs::temp_directory_path() / "calverond-bench-XXXXXX").string();
  if (!mkdtemp(templ.data())) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const fs::path dir = templ;
  auto pool = SqlitePool::open(dir / "bench.db");
  if (!pool) {
    state.SkipWithError(pool.error().c_str());
    return;
  }
  const SqlValues none;
  if (auto made = (*pool)->execute("CREATE TABLE t(x INTEGER); CREATE TABLE log(x INTEGER, note TEXT)", none); !made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  std::string sql = "DROP TRIGGER IF EXISTS many; CREATE TRIGGER many AFTER INSERT ON t BEGIN\n";
  for (int i = 0; i < statements; ++i) sql += "  INSERT INTO log VALUES (NEW.x + " + std::to_string(i) + ", 'a;b');\n";
  sql += "END; SELECT 1";
  for (auto _ : state) {
    auto ran = (*pool)->execute(sql, none);
    if (!ran) state.SkipWithError(ran.error().c_str());
    benchmark::DoNotOptimize(ran);
  }
  state.counters["sql_MB"] = static_cast<double>(sql.size()) / 1e6;
  (*pool)->close();
  fs::remove_all(dir);
}
BENCHMARK(BM_TriggerOfManyStatements)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
