/*
 * Supplies the answers a launch gets from neighbours that nobody has overridden or provided. Where
 * a plain empty value would mislead, the default is an error or a throw; the `no_*` functions each
 * hand out one shared object.
 */
#include "game/launch/steps/launch_hooks.h"

#include "core/error.h"

namespace fernwick::game::launch::steps {

boost::asio::awaitable<std::expected<LaunchAccount, std::string>>
LaunchAccounts::current_account() {
  co_return std::unexpected(std::string("No account is currently selected"));
}

boost::asio::awaitable<std::expected<std::optional<AuthChoice>, GameError>>
LaunchAccounts::choose_auth(const LaunchAccount& /*account*/) {
  // An empty optional inside a success: the launch goes on without a session, where an error would
  // be a failure.
  co_return std::optional<AuthChoice>{};
}

LaunchInstallation LaunchInstalls::fast_installation(const serde::Value& /*record*/) {
  throw Error("The fast start is not available");
}

const PendingRollbacks& LaunchInstalls::rollbacks() {
  // Static because the caller receives a reference that must outlive this call.
  static const PendingRollbacks none;
  return none;
}

boost::asio::awaitable<std::expected<std::filesystem::path, std::string>>
LaunchInstalls::ensure_visualvm() {
  co_return std::unexpected(std::string("VisualVM is not available in this build"));
}

LaunchHost& no_host() {
  // Built on first use and kept until the program ends, so the references LaunchHooks holds by
  // default stay valid.
  static LaunchHost none;
  return none;
}

LaunchAccounts& no_accounts() {
  static LaunchAccounts none;
  return none;
}

LaunchInstalls& no_installs() {
  static LaunchInstalls none;
  return none;
}

LaunchOutputs& no_outputs() {
  static LaunchOutputs none;
  return none;
}

}  // namespace fernwick::game::launch::steps
