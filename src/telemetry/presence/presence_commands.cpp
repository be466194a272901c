#include "telemetry/presence/presence_commands.h"

#include "command/frame.h"
#include "telemetry/presence/presence.h"

namespace fernwick::telemetry::presence {

struct DiscordActivityArgs {
  std::string key;
};

}  // namespace fernwick::telemetry::presence

template <>
struct fernwick::serde::Record<fernwick::telemetry::presence::DiscordActivityArgs> {
  using T = fernwick::telemetry::presence::DiscordActivityArgs;
  static constexpr std::string_view name = "DiscordActivityArgs";
  static constexpr auto fields = std::tuple{field("key", &T::key)};
};

namespace fernwick::telemetry::presence {
namespace {

// The page names its view; the presence worker shows it without the page waiting.
boost::asio::awaitable<void> discord_set_activity(DiscordActivityArgs args) {
  discord_set_activity_impl(args.key);
  co_return;
}

}  // namespace

command::CommandTable presence_commands() {
  return {command::task_command("discord_set_activity", &discord_set_activity)};
}

}  // namespace fernwick::telemetry::presence
