#include "settings/settings_commands.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "command/frame.h"
#include "core/error.h"
#include "core/runtime.h"
#include "net/http/shared_client.h"
#include "net/http/status_probe.h"
#include "net/http/timeout.h"
#include "settings/common_config.h"
#include "settings/common_configuration.h"
#include "settings/game_dirs.h"
#include "settings/http_settings.h"
#include "settings/put_off_update.h"
#include "settings/record_file.h"
#include "settings/settings_error.h"
#include "settings/settings_file.h"

namespace fernwick::settings {

struct SaveCommonConfigArgs {
  CommonConfiguration config;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::SaveCommonConfigArgs> {
  static constexpr std::string_view name = "SaveCommonConfigArgs";
  static constexpr auto fields =
      std::tuple{field("config", &fernwick::settings::SaveCommonConfigArgs::config)};
};

namespace fernwick::settings {

struct UrlArgs {
  std::string url;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::UrlArgs> {
  static constexpr std::string_view name = "UrlArgs";
  static constexpr auto fields = std::tuple{field("url", &fernwick::settings::UrlArgs::url)};
};

namespace fernwick::settings {

struct PutOffUpdateArgs {
  std::string version;
};

}  // namespace fernwick::settings

template <>
struct fernwick::serde::Record<fernwick::settings::PutOffUpdateArgs> {
  static constexpr std::string_view name = "PutOffUpdateArgs";
  static constexpr auto fields =
      std::tuple{field("version", &fernwick::settings::PutOffUpdateArgs::version)};
};

namespace fernwick::settings {
namespace {

namespace asio = boost::asio;

std::filesystem::path put_off_update_file() {
  // Loaded first, so that a version an older common.json held has been moved into the file.
  COMMON_CONFIG.get();
  return put_off_update_file_path(common_config_file_path());
}

// A copy of the process-wide settings.
asio::awaitable<CommonConfiguration> get_common_config() {
  // The first use loads common.json (and its secrets), which may block; g++ 12 also
  // mis-builds a coroutine without any suspension point, so this one always suspends.
  co_return co_await run_blocking("get_common_config", [] { return current_common_config(); });
}

// Replaces the settings (keeping the window geometry in memory), writes common.json, then
// updates the presence and rebuilds the HTTP client. A proxy that the HTTP client cannot use is
// refused with its text and nothing changes. A failed write of common.json is answered with its
// text; the new settings stay in force in memory all the same.
asio::awaitable<void> save_common_config(SaveCommonConfigArgs args) {
  // Off the runtime's workers: the presence hook may wait up to 700 ms. The task captures by
  // reference only (g++ 12 mishandles a moved-in capture of a co_await operand).
  if (auto invalid = net::http::validate_proxy_config(
          to_proxy_config(args.config.network_settings.proxy_settings))) {
    throw SettingsError(*invalid);
  }
  if (auto invalid = configured_path_error(args.config.minecraft_settings)) {
    throw SettingsError(*invalid);
  }
  std::optional<std::string> failure;
  co_await run_blocking("save_common_config", [&args, &failure] {
    failure = apply_common_config(std::move(args.config));
  });
  if (failure) throw SettingsError(*failure);
}

// Tests the saved proxy: any status that comes back is the answer; only a request that got no
// answer at all is an error.
asio::awaitable<std::uint16_t> check_proxy_connection(UrlArgs args) {
  const auto timeout = net::http::request_transfer_limit();
  auto status =
      co_await net::http::fetch_status(net::http::http_client(), std::move(args.url), timeout);
  if (!status) throw Error(status.error());
  co_return *status;
}

// The launcher version whose update offer the player put off («Позже»), or none. It is the
// launcher's, not one page's: the window and every browser read the same.
asio::awaitable<std::optional<std::string>> get_put_off_update() {
  co_return co_await run_blocking("get_put_off_update", []() -> std::optional<std::string> {
    std::string version = load_put_off_update(put_off_update_file());
    if (version.empty()) return std::nullopt;
    return version;
  });
}

// Puts the update offer of `version` off for every page; the empty text puts nothing off.
asio::awaitable<void> put_off_update(PutOffUpdateArgs args) {
  co_await run_blocking("put_off_update", [&args] {
    write_record_file(put_off_update_file(), PutOffUpdateFile{std::move(args.version)});
  });
}

}  // namespace

command::CommandTable settings_commands() {
  return {
      command::task_command("get_common_config", &get_common_config),
      command::task_command("save_common_config", &save_common_config),
      command::task_command("check_proxy_connection", &check_proxy_connection),
      command::task_command("get_put_off_update", &get_put_off_update),
      command::task_command("put_off_update", &put_off_update),
  };
}

}  // namespace fernwick::settings
