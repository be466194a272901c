// Preparation of an installed version with 100 libraries, no network: from the version files to
// the game command (prepare_command), and on to the spawn of "java" (a stand-in that exits at once)
// with its output readers and the wait for its end.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/runtime.h"
#include "game/launch/steps/prepare_command.h"
#include "game/process/game_process.h"

namespace {

namespace fs = std::filesystem;
using namespace fernwick;
using namespace fernwick::game::launch;

/// A launch folder with one installed version of 100 libraries and a client jar.
class InstalledVersion {
 public:
  InstalledVersion() {
    root_ =
        fs::temp_directory_path() / ("fw-launch-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "versions" / "bench");
    fs::create_directories(root_ / "game");
    std::string libraries;
    for (int i = 0; i < 100; ++i) {
      const auto name = "org.bench.group" + std::to_string(i) + ":artifact" + std::to_string(i) +
                        ":1." + std::to_string(i);
      const auto path = "org/bench/group" + std::to_string(i) + "/artifact" + std::to_string(i) +
                        "/1." + std::to_string(i) + "/artifact" + std::to_string(i) + "-1." +
                        std::to_string(i) + ".jar";
      libraries +=
          std::string(i ? "," : "") + R"({"name": ")" + name +
          R"(", "downloads": {"artifact": {"path": ")" + path +
          R"(", "sha1": "0000000000000000000000000000000000000000", "size": 1, "url": "https://libraries.example/)" +
          path + R"("}}})";
    }
    std::ofstream(root_ / "versions" / "bench" / "bench.json")
        << R"({"id": "bench", "mainClass": "net.minecraft.client.main.Main", "assets": "5",)"
        << R"("javaVersion": {"component": "java-runtime-gamma", "majorVersion": 17},)"
        << R"("arguments": {"jvm": ["-Djava.library.path=${natives_directory}", "-cp", "${classpath}"],)"
        << R"("game": ["--username", "${auth_player_name}", "--version", "${version_name}", "--gameDir",)"
        << R"("${game_directory}", "--assetsDir", "${assets_root}", "--assetIndex", "${assets_index_name}",)"
        << R"("--uuid", "${auth_uuid}", "--accessToken", "${auth_access_token}", "--userType", "${user_type}"]},)"
        << R"("libraries": [)" << libraries << "]}";
    std::ofstream(root_ / "versions" / "bench" / "bench.jar") << "jar";
  }
  ~InstalledVersion() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  steps::LaunchInstallation installation() const {
    steps::LaunchInstallation installation;
    installation.id = "bench";
    installation.name = "bench";
    installation.version = "bench";
    installation.launch_dir = root_;
    installation.game_dir = root_ / "game";
    return installation;
  }

 private:
  fs::path root_;
};

steps::LaunchAccount offline_account() {
  steps::LaunchAccount account;
  account.unique_id = "0b7c2a4e-1111-2222-3333-444455556666";
  account.username = "bench";
  account.identity = {AccountKind::kFree, "bench", account.unique_id, account.unique_id};
  return account;
}

/// A launch of the installed version with nothing around it.
struct BenchLaunch {
  InstalledVersion installed;
  GameStates states;
  steps::LaunchServices services;
  steps::LaunchContext context{.installation = installed.installation(),
                               .account = offline_account(),
                               .states = states,
                               .services = services};
};

void BM_PrepareCommand(benchmark::State& state) {
  BenchLaunch launch;
  auto& context = launch.context;
  for (auto _ : state) {
    auto prepared = steps::prepare_command(context, {"/bin/true", "/natives"});
    benchmark::DoNotOptimize(prepared);
  }
}
BENCHMARK(BM_PrepareCommand)->Unit(benchmark::kMillisecond);

boost::asio::awaitable<int> prepare_and_spawn(steps::LaunchContext& context) {
  auto prepared = steps::prepare_command(context, {"/bin/true", "/natives"});
  auto game = fernwick::game::process::GameProcess::start(co_await boost::asio::this_coro::executor,
                                                          std::move(prepared->command), {}, {});
  const auto exit = co_await (*game)->wait();
  co_return exit.code.value_or(-1);
}

void BM_PrepareAndSpawn(benchmark::State& state) {
  BenchLaunch launch;
  auto& context = launch.context;
  Runtime runtime(2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(runtime.block_on(prepare_and_spawn(context)));
  }
}
BENCHMARK(BM_PrepareAndSpawn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
