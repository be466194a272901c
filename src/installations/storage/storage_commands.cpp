#include "installations/storage/storage_commands.h"

#include <exception>
#include <string_view>
#include <tuple>

#include <spdlog/spdlog.h>

#include "command/frame.h"
#include "core/fork_join.h"
#include "core/log.h"
#include "core/runtime.h"
#include "installations/storage/storage_info.h"

namespace fernwick::installations::storage {

struct ClearCacheArgs {
  ClearCacheOptions options;
};

}  // namespace fernwick::installations::storage

template <>
struct fernwick::serde::Record<fernwick::installations::storage::ClearCacheArgs> {
  static constexpr std::string_view name = "ClearCacheArgs";
  static constexpr auto fields =
      std::tuple{field("options", &fernwick::installations::storage::ClearCacheArgs::options)};
};

namespace fernwick::installations::storage {
namespace {

namespace asio = boost::asio;

spdlog::logger& storage_log() { return log::logger("config::common_storage"); }

// The runtime already words failures that are not our own errors as
// "{operation} blocking task failed: {what}"; our own errors get the same frame here.
void log_task_failure(std::string_view operation, const std::exception& e) {
  if (dynamic_cast<const BlockingTaskError*>(&e) != nullptr) {
    storage_log().error("{}", e.what());
  } else {
    storage_log().error("{} blocking task failed: {}", operation, e.what());
  }
}

// The disk use of the game folders, icons, installations and the free space; the empty record
// when the measuring task fails (logged).
asio::awaitable<StorageInfo> get_storage_info() {
  try {
    co_return co_await run_blocking("get_storage_info", [] {
      return measure_storage(current_storage_roots(), ForkJoinPool::shared());
    });
  } catch (const std::exception& e) {
    log_task_failure("get_storage_info", e);
  }
  co_return StorageInfo{};
}

// The sizes of the groups clear_cache can empty; zeros when the task fails.
asio::awaitable<CacheInfo> get_cache_info() {
  try {
    co_return co_await run_blocking("get_cache_info", [] {
      return measure_cache(current_storage_roots(), ForkJoinPool::shared());
    });
  } catch (const std::exception& e) {
    log_task_failure("get_cache_info", e);
  }
  co_return CacheInfo{};
}

// Empties the selected groups; a failure of the task is logged, never answered.
asio::awaitable<void> clear_cache(ClearCacheArgs args) {
  try {
    co_await run_blocking("clear_cache", [&options = args.options] {
      clear_cache_groups(current_storage_roots(), options);
    });
  } catch (const std::exception& e) {
    log_task_failure("clear_cache", e);
  }
}

}  // namespace

command::CommandTable storage_commands() {
  return {
      command::task_command("get_storage_info", &get_storage_info),
      command::task_command("get_cache_info", &get_cache_info),
      command::task_command("clear_cache", &clear_cache),
  };
}

}  // namespace fernwick::installations::storage
