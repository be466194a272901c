#include "config/config_commands.h"

#include <exception>
#include <string>

#include <spdlog/spdlog.h>

#include "config/common_config.h"
#include "config/config_error.h"
#include "config/fork_join.h"
#include "config/http_settings.h"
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

boost::asio::awaitable<CommonConfiguration> get_common_config() {
  // The first use loads common.json (and its secrets), which may block; g++ 12 also
  // mis-builds a coroutine without any suspension point, so this one always suspends.
  co_return co_await run_blocking("get_common_config", [] { return current_common_config(); });
}

boost::asio::awaitable<void> save_common_config(CommonConfiguration config) {
  // Off the runtime's workers: the presence hook may wait up to 700 ms. The task captures by
  // reference only (g++ 12 mishandles a moved-in capture of a co_await operand).
  // A proxy the HTTP client cannot use is refused before anything changes.
  if (auto invalid = http::validate_proxy_config(
          to_proxy_config(config.network_settings.proxy_settings))) {
    throw ConfigError(*invalid);
  }
  std::optional<std::string> failure;
  co_await run_blocking("save_common_config",
                        [&config, &failure] { failure = apply_common_config(std::move(config)); });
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
