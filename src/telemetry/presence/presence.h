#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "telemetry/presence/presence_worker.h"

namespace fernwick::telemetry::presence {

/// How long clearing the presence may hold its caller (window close, settings save).
inline constexpr std::chrono::milliseconds kClearBudget{700};

/// What the launcher's presence reads of the settings, installed once at start-up before the
/// first request. Until then the presence is off.
struct PresenceWiring {
  PresenceSettings worker;
  /// The setting `show_discord`, read at each status change.
  std::function<bool()> show_discord = [] { return false; };
};
void configure_presence(PresenceWiring wiring);

/// Hands a request to the launcher's presence worker (started on first use) without waiting.
bool send_discord_request(DiscordRequest request);

/// Shows `text` when the presence is on; otherwise nothing.
void set_discord_activity(std::string text);

/// The page's status key: its text in the configured language (the key itself when the table
/// has none), shown when the presence is on.
void discord_set_activity_impl(std::string_view key);

/// Clears the presence, waiting for it at most kClearBudget.
void clear_discord_presence();

/// After every settings save: connect and show the home status, or clear.
void follow_show_discord(bool show_discord);

}  // namespace fernwick::telemetry::presence
