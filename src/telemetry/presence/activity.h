/*
 * Holds the JSON messages sent to Discord as plain structs, each paired with a serde Record that
 * maps JSON keys to members. The command types nest: SetActivityCommand holds SetActivityArgs,
 * which may hold an Activity with its timestamps, assets and buttons, while Handshake stands
 * alone. A key name exists only in the field lists at the bottom, so renaming a member leaves the
 * message unchanged, whereas a new member stays out of it until it gets a field entry.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serde/record.h"
#include "serde/std_codecs.h"

namespace fernwick::telemetry::presence {

struct ActivityTimestamps {
  // Whole seconds, not milliseconds; make_activity sets it to the moment the status is built.
  std::int64_t start = 0;  ///< seconds since 1970
};

// make_activity fills this by position, so swapping the two strings would compile and send the
// caption as the image.
struct ActivityAssets {
  std::string large_image;
  std::string large_text;
};

// Also filled by position: label first, then address.
struct ActivityButton {
  std::string label;
  std::string url;
};

/// The rich presence the launcher shows, in Discord's field names.
struct Activity {
  std::string details;
  ActivityTimestamps timestamps;
  ActivityAssets assets;
  std::vector<ActivityButton> buttons;
};

/// The arguments of SET_ACTIVITY; without an activity it clears the presence.
struct SetActivityArgs {
  // DiscordIpc::set_activity assigns both members by position, pid before activity.
  std::int64_t pid = 0;
  std::optional<Activity> activity;
};

/// One command sent to Discord.
struct SetActivityCommand {
  std::string cmd = "SET_ACTIVITY";
  SetActivityArgs args;
  // Empty until DiscordIpc::set_activity gives each command a fresh one just before sending.
  std::string nonce;
};

/// The first frame of a connection.
struct Handshake {
  // Stays ahead of client_id because connect() writes Handshake{1, application_id}.
  std::uint32_t v = 1;
  std::string client_id;
};

/// The activity of a status: `details` since now, the product's image and one button.
Activity make_activity(std::string details, std::string button_label, std::string website,
                       std::int64_t now_seconds);

}  // namespace fernwick::telemetry::presence

template <>
struct fernwick::serde::Record<fernwick::telemetry::presence::ActivityTimestamps> {
  using T = fernwick::telemetry::presence::ActivityTimestamps;
  static constexpr std::string_view name = "ActivityTimestamps";
  static constexpr auto fields = std::tuple{field("start", &T::start)};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::presence::ActivityAssets> {
  using T = fernwick::telemetry::presence::ActivityAssets;
  static constexpr std::string_view name = "ActivityAssets";
  static constexpr auto fields =
      std::tuple{field("large_image", &T::large_image), field("large_text", &T::large_text)};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::presence::ActivityButton> {
  using T = fernwick::telemetry::presence::ActivityButton;
  static constexpr std::string_view name = "ActivityButton";
  static constexpr auto fields = std::tuple{field("label", &T::label), field("url", &T::url)};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::presence::Activity> {
  using T = fernwick::telemetry::presence::Activity;
  static constexpr std::string_view name = "Activity";
  static constexpr auto fields =
      std::tuple{field("details", &T::details), field("timestamps", &T::timestamps),
                 field("assets", &T::assets), field("buttons", &T::buttons)};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::presence::SetActivityArgs> {
  using T = fernwick::telemetry::presence::SetActivityArgs;
  static constexpr std::string_view name = "SetActivityArgs";
  // A missing activity leaves its key out, so a clearing command for process 1234 has the args
  // {"pid":1234}.
  static constexpr auto fields =
      std::tuple{field("pid", &T::pid), field("activity", &T::activity).skip_if_absent()};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::presence::SetActivityCommand> {
  using T = fernwick::telemetry::presence::SetActivityCommand;
  static constexpr std::string_view name = "SetActivityCommand";
  static constexpr auto fields =
      std::tuple{field("cmd", &T::cmd), field("args", &T::args), field("nonce", &T::nonce)};
};

template <>
struct fernwick::serde::Record<fernwick::telemetry::presence::Handshake> {
  using T = fernwick::telemetry::presence::Handshake;
  static constexpr std::string_view name = "Handshake";
  static constexpr auto fields = std::tuple{field("v", &T::v), field("client_id", &T::client_id)};
};
