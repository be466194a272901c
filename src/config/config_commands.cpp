#include "config/config_commands.h"

#include <exception>
#include <string>

#include <spdlog/spdlog.h>

#include "config/common_config.h"
#include "config/config_error.h"
#include "config/fork_join.h"
#include "core/log.h"
#include "core/runtime.h"

namespace fernwick::config {
namespace {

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

}  // namespace

// g++ 12 misreads the frame of a coroutine that never suspends as a mismatched new/delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<CommonConfiguration> get_common_config() {
  co_return current_common_config();
}
#pragma GCC diagnostic pop

boost::asio::awaitable<void> save_common_config(CommonConfiguration config) {
  // The presence hook may wait up to 700 ms; keep that off the runtime's workers.
  std::optional<std::string> failure = co_await run_blocking(
      "save_common_config", [config = std::move(config)]() mutable {
        return apply_common_config(std::move(config));
      });
  if (failure) throw ConfigError(*failure);
}

boost::asio::awaitable<StorageInfo> get_storage_info() {
  try {
    co_return co_await run_blocking("get_storage_info", [] {
      return measure_storage(current_storage_roots(), ForkJoinPool::shared());
    });
  } catch (const std::exception& e) {
    log_task_failure("get_storage_info", e);
  }
  co_return StorageInfo{};
}

boost::asio::awaitable<CacheInfo> get_cache_info() {
  try {
    co_return co_await run_blocking("get_cache_info", [] {
      return measure_cache(current_storage_roots(), ForkJoinPool::shared());
    });
  } catch (const std::exception& e) {
    log_task_failure("get_cache_info", e);
  }
  co_return CacheInfo{};
}

boost::asio::awaitable<void> clear_cache(ClearCacheOptions options) {
  try {
    co_await run_blocking("clear_cache",
                          [options] { clear_cache_groups(current_storage_roots(), options); });
  } catch (const std::exception& e) {
    log_task_failure("clear_cache", e);
  }
}

}  // namespace fernwick::config
