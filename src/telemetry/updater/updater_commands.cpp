/*
 * Offers the updater to the page as named commands, each a coroutine that reads the shared
 * UPDATER_CONFIG when it is called. The configuration must therefore be set before the first
 * command runs. The commands only adapt arguments and answers; checking, installing and listing
 * are done by the functions they await.
 */
#include "telemetry/updater/updater_commands.h"

#include "command/frame.h"
#include "telemetry/updater/launcher_releases.h"
#include "telemetry/updater/update_install.h"

namespace fernwick::telemetry::updater {

struct ReleasesArgs {
  std::uint32_t page = 0;
  std::uint32_t page_size = 0;
};

}  // namespace fernwick::telemetry::updater

// Stands outside the updater namespace, and before updater_commands(), because a specialization
// must be declared before the first use that would instantiate it.
template <>
struct fernwick::serde::Record<fernwick::telemetry::updater::ReleasesArgs> {
  using T = fernwick::telemetry::updater::ReleasesArgs;
  static constexpr std::string_view name = "ReleasesArgs";
  static constexpr auto fields =
      std::tuple{field("page", &T::page), field("pageSize", &T::page_size)};
};

namespace fernwick::telemetry::updater {
namespace {

namespace asio = boost::asio;

asio::awaitable<std::optional<UpdateInfo>> check_for_update() {
  const UpdaterConfig& config = UPDATER_CONFIG.get();
  auto offer = co_await check_update(config);
  // An empty answer means that there is no update; it is not a failure.
  if (!offer) co_return std::nullopt;
  co_return UpdateInfo{offer->version, config.current_version, offer->notes};
}

// Checks again, downloads with `updater://progress`, verifies and puts the new AppImage in
// place; the page then restarts the launcher.
asio::awaitable<void> download_and_install_update() {
  co_await download_and_install(UPDATER_CONFIG.get());
}

asio::awaitable<LauncherReleasePage> get_launcher_releases(ReleasesArgs args) {
  const UpdaterConfig& config = UPDATER_CONFIG.get();
  // beta_channel() is asked on each call, so a changed setting counts from the next request. Both
  // page numbers are passed on as received.
  co_return co_await fetch_launcher_releases(std::string(kReleaseListAddress),
                                             config.beta_channel(), args.page, args.page_size,
                                             config.client);
}

}  // namespace

command::CommandTable updater_commands() {
  return {
      command::task_command("check_for_update", &check_for_update),
      command::task_command("download_and_install_update", &download_and_install_update),
      command::task_command("get_launcher_releases", &get_launcher_releases),
  };
}

}  // namespace fernwick::telemetry::updater
