/*
 * Gathers what earlier steps left in the launch context, has prepare_command build the command on
 * the blocking pool and keeps the result in launch.prepared. The Java must be chosen by then,
 * because its path and architecture are read here.
 */
#include "game/launch/steps/build_command.h"

#include "core/log.h"
#include "core/runtime.h"
#include "game/launch/prepare_command.h"
#include "game/loaders/loader_table.h"
#include "game/process/secret_mask.h"

namespace fernwick::game::launch::steps {
namespace {

std::string loader_jvm_flag(const LaunchInstallation& installation) {
  if (!installation.modloader_type) return {};
  return std::string(loaders::loader_row(*installation.modloader_type).jvm_flag);
}

}  // namespace

boost::asio::awaitable<std::expected<void, GameError>> build_command(LaunchContext& launch) {
  // Several members are references into launch, so those parts must not change until the blocking
  // work is done.
  CommandInputs inputs{
      .installation = launch.installation,
      .account = launch.account,
      .settings = launch.settings,
      .auth = launch.auth,
      .java = {launch.java.path, natives_directory_of(launch.installation, launch.java.arch)},
      .loader_jvm_flag = loader_jvm_flag(launch.installation)};
  auto prepared =
      co_await run_blocking("build launch command", [&inputs] { return prepare_command(inputs); });
  if (!prepared) co_return std::unexpected(prepared.error());
  std::string line;
  for (const auto& piece : prepared->command_line) {
    if (!line.empty()) line += ' ';
    line += '"' + piece + '"';
  }
  // Log and mask read the prepared command, so both come before it is moved into launch.
  const process::SecretMask mask(prepared->secrets);
  log::logger("game::bootstrap::builder").debug("cmd: {}", mask.apply(line));
  launch.prepared = std::move(*prepared);
  co_return std::expected<void, GameError>{};
}

}  // namespace fernwick::game::launch::steps
