/*
 * Binds command names to the coroutines that answer them, for Java discovery and for facts about
 * the host. The path check, the PATH lookup and the host facts are handed to run_blocking, while
 * the memory figure and the opening of the folder are worked out directly in their coroutines. The
 * table at the end is the only way in from outside.
 */
#include "game/java/java_commands.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "command/frame.h"
#include "core/log.h"
#include "core/runtime.h"
#include "game/java/java_host_queries.h"
#include "game/java/java_scan.h"
#include "platform/opener.h"
#include "platform/system_info.h"
#include "settings/common_config.h"
#include "settings/game_dirs.h"

namespace fernwick::game::java {

struct CheckJavaPathArgs {
  std::string path;
};

}  // namespace fernwick::game::java

// A specialization has to stand in a namespace that encloses the template's own, which is why the
// surrounding namespace is closed before it and reopened after. It must also come before the
// command table that uses the argument type.
template <>
struct fernwick::serde::Record<fernwick::game::java::CheckJavaPathArgs> {
  static constexpr std::string_view name = "CheckJavaPathArgs";
  static constexpr auto fields =
      std::tuple{field("path", &fernwick::game::java::CheckJavaPathArgs::path)};
};

namespace fernwick::game::java {
namespace {

namespace asio = boost::asio;

constexpr std::uint64_t kBytesPerMiB = 1024 * 1024;

// Each awaited operation is named apart from its co_await: g++ 12 destroys temporaries of an
// awaited expression twice.

asio::awaitable<std::vector<JavaInstallation>> scan_installations() {
  // The sources are read from the system on each call, so a scan sees folders and settings as they
  // are at that moment.
  auto scan = scan_java_installations(DiscoverySources::from_system(), ProbeLimits{});
  co_return co_await std::move(scan);
}

asio::awaitable<std::optional<std::string>> check_path(CheckJavaPathArgs args) {
  // The lambda holds `args` by reference. That works because `args` lives in this coroutine's
  // frame, which stays until the awaited probe has finished; the probe must not be detached from
  // it.
  auto probe = run_blocking("check_java_path", [&args] { return check_java_path(args.path); });
  co_return co_await std::move(probe);
}

asio::awaitable<std::optional<std::string>> common_java() {
  auto lookup = run_blocking("get_common_java", [] { return get_common_java(); });
  co_return co_await std::move(lookup);
}

// [operating system name, its version, the architecture the launcher was built for].
asio::awaitable<std::vector<std::string>> host_info() {
  auto facts = run_blocking("get_host_info", [] {
    return std::vector<std::string>{platform::os_name(), platform::os_version(),
                                    std::string(platform::architecture())};
  });
  co_return co_await std::move(facts);
}

asio::awaitable<std::uint64_t> available_ram() {
  // The figure is the total memory, not what is free, in whole MiB with the remainder dropped:
  // 8589934592 bytes give 8192.
  co_return platform::total_memory_bytes() / kBytesPerMiB;
}

// Creates the default installations folder and opens it; failures are only logged.
asio::awaitable<void> open_game_folder() {
  const auto folder =
      settings::COMMON_CONFIG.get().with([](const settings::CommonConfiguration& config) {
        return settings::default_installations_dir(config);
      });
  std::error_code error;
  // A folder that already exists is no error here. After a real failure the opening below is still
  // tried, so one call can log two errors.
  std::filesystem::create_directories(folder, error);
  auto& logger = log::logger("java");
  if (error) logger.error("Failed to create {}: {}", folder.string(), error.message());
  // The opener reports failure by throwing; catching it here keeps the command itself from
  // failing.
  try {
    platform::opener().open_path(folder);
  } catch (const std::exception& e) {
    logger.error("Failed to open {}: {}", folder.string(), e.what());
  }
  co_return;
}

}  // namespace

// The strings are the names callers use, and some differ from the function behind them, such as
// "open_game_path".
command::CommandTable java_commands() {
  return {
      command::task_command("scan_java_installations", &scan_installations),
      command::task_command("check_java_path", &check_path),
      command::task_command("get_common_java", &common_java),
      command::task_command("get_host_info", &host_info),
      command::task_command("get_available_ram", &available_ram),
      command::task_command("open_game_path", &open_game_folder),
  };
}

}  // namespace fernwick::game::java
