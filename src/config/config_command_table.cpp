/*
 * Binds the settings and storage command names to their coroutines. A command with arguments has
 * an argument struct, a serde Record naming its fields, and a small body that unpacks the struct
 * and awaits the real command. Commands without arguments are registered directly.
 */
#include "config/config_command_table.h"

#include <tuple>

#include "config/config_commands.h"
#include "config/config_serde.h"
#include "main/command/frame.h"

namespace fernwick::config {
namespace {

struct SaveCommonConfigArgs {
  CommonConfiguration config;
};

struct ClearCacheArgs {
  ClearCacheOptions options;
};

}  // namespace
}  // namespace fernwick::config

// The specialisation cannot be declared inside fernwick::config, so that namespace is closed
// before the Records and reopened after them.
template <>
struct fernwick::serde::Record<fernwick::config::SaveCommonConfigArgs> {
  static constexpr std::string_view name = "SaveCommonConfigArgs";
  static constexpr auto fields =
      std::tuple{field("config", &fernwick::config::SaveCommonConfigArgs::config)};
};

template <>
struct fernwick::serde::Record<fernwick::config::ClearCacheArgs> {
  static constexpr std::string_view name = "ClearCacheArgs";
  static constexpr auto fields =
      std::tuple{field("options", &fernwick::config::ClearCacheArgs::options)};
};

namespace fernwick::config {
namespace {

// Taking args by value keeps them in this coroutine's frame until the awaited save ends.
boost::asio::awaitable<void> save_common_config_body(SaveCommonConfigArgs args) {
  co_await save_common_config(std::move(args.config));
}

boost::asio::awaitable<void> clear_cache_body(ClearCacheArgs args) {
  co_await clear_cache(args.options);
}

}  // namespace

command::CommandTable config_commands() {
  return {
      command::task_command("get_common_config", &get_common_config),
      command::task_command("save_common_config", &save_common_config_body),
      command::task_command("get_storage_info", &get_storage_info),
      command::task_command("get_cache_info", &get_cache_info),
      command::task_command("clear_cache", &clear_cache_body),
  };
}

}  // namespace fernwick::config
