// Lists a mods folder of real-sized jars cold (no cache file: every jar is opened) and warm
// (every record comes from the cache). bench/content/run.sh makes the jars and prints the npm
// peer parser's time for the same folder beside these.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "installations/content/archive_opener.h"
#include "installations/content/content_entries.h"

namespace fs = std::filesystem;
using namespace fernwick::installations::content;

namespace {

fs::path mods_folder() {
  const char* folder = std::getenv("FERNWICK_BENCH_MODS");
  return folder != nullptr ? fs::path(folder) : fs::path("/tmp/fernwick-bench/mods");
}

void BM_ListModsCold(benchmark::State& state) {
  const auto folder = mods_folder();
  std::size_t listed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(folder / ".mod_cache.json");
    state.ResumeTiming();
    listed = scan_content_folder(folder, kMods, &open_archive_entries)->size();
  }
  state.counters["jars"] = static_cast<double>(listed);
}

void BM_ListModsWarm(benchmark::State& state) {
  const auto folder = mods_folder();
  scan_content_folder(folder, kMods, &open_archive_entries);
  std::size_t listed = 0;
  for (auto _ : state) listed = scan_content_folder(folder, kMods, &open_archive_entries)->size();
  state.counters["jars"] = static_cast<double>(listed);
}

}  // namespace

BENCHMARK(BM_ListModsCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListModsWarm)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
