// Preparation of an installed version with 100 libraries, no network: from the version files to
// the game command (prepare_command); on to the spawn of "java" (a stand-in that exits at once)
// with its output readers and the wait for its end; and the whole road from the start command
// (the launch service: the install step that verifies every installed file, the command, the
// spawn) to the moment "java" runs.
//
// FW_LAUNCH_BENCH_ROOT=<folder> keeps the installed version there, so that a peer can start the
// same files (bench/game_launch/run.sh).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>

#include "core/runtime.h"
#include "game/install/vanilla_install.h"
#include "game/launch/prepare_command.h"
#include "game/launch/steps/launch_plan.h"
#include "game/process/game_process.h"
#include "game/session/launch_service.h"
#include "game/versions/versions_repository.h"
#include "net/http/sha1.h"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace fernwick;
using namespace fernwick::game::launch;

constexpr const char* kStandInJava = "/bin/true";

void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

/// `"key": {"path"?, "sha1", "size", "url"}` of a file written with `bytes`.
std::string download_entry(const std::string& path, const std::string& bytes) {
  return R"({"path": ")" + path + R"(", "sha1": ")" + net::http::sha1_hex(bytes) +
         R"(", "size": )" + std::to_string(bytes.size()) + R"(, "url": "https://files.example/)" +
         path + R"("})";
}

/// A launch folder with one installed version of 100 libraries, its client jar and asset index,
/// every file named with its SHA-1 in the version file, the version published in the version
/// list, as the launcher finds a version that it installed earlier.
class InstalledVersion {
 public:
  InstalledVersion() {
    if (const char* kept = std::getenv("FW_LAUNCH_BENCH_ROOT"); kept != nullptr && *kept != 0) {
      root_ = kept;
      keep_ = true;
    } else {
      root_ =
          fs::temp_directory_path() / ("fw-launch-bench-" + std::to_string(std::random_device{}()));
    }
    std::string libraries;
    for (int i = 0; i < 100; ++i) {
      const auto n = std::to_string(i);
      const auto name = "org.bench.group" + n + ":artifact" + n + ":1." + n;
      const auto path = "org/bench/group" + n + "/artifact" + n + "/1." + n + "/artifact" + n +
                        "-1." + n + ".jar";
      const std::string bytes = "library " + n;
      write(root_ / "libraries" / path, bytes);
      libraries += std::string(i ? "," : "") + R"({"name": ")" + name +
                   R"(", "downloads": {"artifact": )" + download_entry(path, bytes) + "}}";
    }
    const std::string client = "client jar";
    write(root_ / "versions" / "bench" / "bench.jar", client);
    const std::string index = R"({"objects": {}})";
    write(root_ / "assets" / "indexes" / "bench.json", index);
    const std::string version =
        R"({"id": "bench", "type": "release", "mainClass": "net.minecraft.client.main.Main",)"
        R"("assets": "bench", "assetIndex": {"id": "bench", "sha1": ")" +
        net::http::sha1_hex(index) + R"(", "size": )" + std::to_string(index.size()) +
        R"(, "totalSize": 0, "url": "https://files.example/bench-index.json"},)"
        R"("downloads": {"client": )" +
        download_entry("", client) +
        "},"
        R"("javaVersion": {"component": "java-runtime-gamma", "majorVersion": 17},)"
        R"("arguments": {"jvm": ["-Djava.library.path=${natives_directory}", "-cp", "${classpath}"],)"
        R"("game": ["--username", "${auth_player_name}", "--version", "${version_name}", "--gameDir",)"
        R"("${game_directory}", "--assetsDir", "${assets_root}", "--assetIndex", "${assets_index_name}",)"
        R"("--uuid", "${auth_uuid}", "--accessToken", "${auth_access_token}", "--userType", "${user_type}"]},)"
        R"("libraries": [)" +
        libraries + "]}";
    write(root_ / "versions" / "bench" / "bench.json", version);
    fs::create_directories(root_ / "game");

    game::versions::VersionsRepository repository;
    repository.minecraft_versions.versions.push_back(
        {"bench", game::versions::VersionType::Release, "https://files.example/bench.json",
         std::nullopt, net::http::sha1_hex(version), "2026-01-01T00:00:00+00:00"});
    game::versions::VERSION_REPOSITORY.publish(std::move(repository));
  }
  ~InstalledVersion() {
    if (keep_) return;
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
  bool keep_ = false;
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
  steps::LaunchHooks hooks;
  steps::LaunchContext context{.installation = installed.installation(),
                               .account = offline_account(),
                               .states = states,
                               .hooks = hooks};
};

fernwick::game::launch::CommandInputs command_inputs(const steps::LaunchContext& context) {
  return {.installation = context.installation,
          .account = context.account,
          .settings = context.settings,
          .auth = context.auth,
          .java = {std::string(kStandInJava), "/natives"},
          .loader_jvm_flag = {}};
}

void BM_PrepareCommand(benchmark::State& state) {
  BenchLaunch launch;
  auto& context = launch.context;
  for (auto _ : state) {
    auto prepared = fernwick::game::launch::prepare_command(command_inputs(context));
    benchmark::DoNotOptimize(prepared);
  }
}
BENCHMARK(BM_PrepareCommand)->Unit(benchmark::kMillisecond);

asio::awaitable<int> prepare_and_spawn(steps::LaunchContext& context) {
  auto prepared = fernwick::game::launch::prepare_command(command_inputs(context));
  auto executor = co_await asio::this_coro::executor;
  auto game =
      fernwick::game::process::GameProcess::start(executor, std::move(prepared->command), {}, {});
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

/// The page of the measured launches: notes when "java" runs.
class RunningWatch final : public EventSink {
 public:
  std::promise<void> running;

  void emit(std::string_view event, std::string payload) override {
    if (event == "game_manager:state" && payload.find("Running") != std::string::npos) {
      running.set_value();
    }
    if (event == "game:error") std::abort();  // the measured road must not fail
  }
};

/// The installed version and an offline account.
class BenchNeighbours final : public steps::LaunchInstalls, public steps::LaunchAccounts {
 public:
  explicit BenchNeighbours(const InstalledVersion& installed) : installed_(installed) {}
  std::optional<steps::LaunchInstallation> find_installation(const std::string&) override {
    return installed_.installation();
  }
  asio::awaitable<std::expected<steps::LaunchAccount, std::string>> current_account() override {
    co_return offline_account();
  }

 private:
  const InstalledVersion& installed_;
};

/// The launch service as the launcher runs it, with the real install steps (which find every
/// file in place and download nothing) and the real command builder on the stand-in Java; it
/// reports when "java" runs and when the launch has ended.
class StartToSpawn {
 public:
  StartToSpawn() {
    game::session::SessionDependencies deps{
        .hooks = {.events = page_, .accounts = neighbours_, .installs = neighbours_}};
    deps.plan = [] {
      std::vector<steps::PlannedStep> plan;
      for (auto& step : steps::launch_plan()) {
        if (step.name == "choose Java") {
          plan.push_back(
              {step.name,
               [](steps::LaunchContext& launch) -> asio::awaitable<std::expected<void, GameError>> {
                 launch.java.path = std::string(kStandInJava);
                 co_return std::expected<void, GameError>{};
               }});
        } else if (step.name != "check Java" && step.name != "install the Java runtime") {
          plan.push_back(std::move(step));
        }
      }
      return plan;
    };
    service_.emplace(runtime_.executor(), std::move(deps));
  }

  /// One launch: answers when "java" has been started; waits for its end afterwards.
  void start(benchmark::State& state) {
    page_.running = {};
    auto running = page_.running.get_future();
    runtime_.block_on(service_->start({"bench", std::nullopt, std::nullopt}));
    running.wait();
    state.PauseTiming();
    while (service_->states().is_busy("bench")) std::this_thread::yield();
    state.ResumeTiming();
  }

 private:
  InstalledVersion installed_;
  BenchNeighbours neighbours_{installed_};
  RunningWatch page_;
  Runtime runtime_{2};
  std::optional<game::session::LaunchService> service_;
};

void BM_StartCommandToJavaSpawn(benchmark::State& state) {
  StartToSpawn launches;
  for (auto _ : state) launches.start(state);
}
BENCHMARK(BM_StartCommandToJavaSpawn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
