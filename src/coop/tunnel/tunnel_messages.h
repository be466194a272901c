#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "serde/record.h"

namespace fernwick::coop::tunnel {

/// The tunnel server's answer to the authentication message.
struct AuthReply {
  std::string type;  ///< "auth_ok" accepts the host
  std::optional<std::string> message;
};

/// A text message of the tunnel server after the authentication.
struct ControlFrame {
  std::string type;  ///< "players", "session_closed", or a type this side does not know
  std::optional<std::uint32_t> count;
};

/// The JSON at the start of every player stream.
struct StreamPreamble {
  std::optional<std::string> peer_ip;
};

std::expected<AuthReply, std::string> deserialize_auth_reply(std::string_view text);
std::expected<ControlFrame, std::string> deserialize_control_frame(std::string_view text);
std::expected<StreamPreamble, std::string> deserialize_stream_preamble(std::string_view bytes);

/// {"host_token":"…","session_id":"…","type":"auth"}, compact, keys in that order.
std::string auth_message(std::string_view host_token, std::string_view session_id);

}  // namespace fernwick::coop::tunnel

template <>
struct fernwick::serde::Record<fernwick::coop::tunnel::AuthReply> {
  using T = fernwick::coop::tunnel::AuthReply;
  static constexpr std::string_view name = "AuthReply";
  static constexpr auto fields =
      std::tuple{field("type", &T::type), field("message", &T::message).defaulted()};
};

template <>
struct fernwick::serde::Record<fernwick::coop::tunnel::ControlFrame> {
  using T = fernwick::coop::tunnel::ControlFrame;
  static constexpr std::string_view name = "ControlFrame";
  static constexpr auto fields =
      std::tuple{field("type", &T::type), field("count", &T::count).defaulted()};
};

template <>
struct fernwick::serde::Record<fernwick::coop::tunnel::StreamPreamble> {
  using T = fernwick::coop::tunnel::StreamPreamble;
  static constexpr std::string_view name = "StreamPreamble";
  static constexpr auto fields = std::tuple{field("peer_ip", &T::peer_ip).defaulted()};
};
