/*
 * Parses the tunnel's JSON texts through one shared template that hands serde's exceptions back as
 * error strings, and serializes the authentication message.
 */
#include "coop/tunnel/tunnel_messages.h"

#include "serde/error.h"
#include "serde/json.h"

namespace fernwick::coop::tunnel {
namespace {

struct AuthMessage {
  std::string host_token;
  std::string session_id;
  std::string type;
};

// T needs a serde::Record specialization, whose name also goes into the type error.
template <class T>
std::expected<T, std::string> read_object(std::string_view text) {
  // Only the object form counts; the generic reader would also take a record's array form.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '{') {
    // Parsed only for its error: broken JSON gets the parser's own message, while valid JSON of
    // another kind, such as [1], falls through to the type error below.
    try {
      (void)serde::parse_value(text);
    } catch (const serde::Error& e) {
      return std::unexpected(std::string(e.what()));
    }
    return std::unexpected("invalid type: expected struct " + std::string(serde::Record<T>::name));
  }
  try {
    return serde::from_json<T>(text);
  } catch (const serde::Error& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace
}  // namespace fernwick::coop::tunnel

// Has to come before auth_message, whose to_json call uses it: a specialization declared after its
// first implicit instantiation is ill-formed.
template <>
struct fernwick::serde::Record<fernwick::coop::tunnel::AuthMessage> {
  using T = fernwick::coop::tunnel::AuthMessage;
  static constexpr std::string_view name = "AuthMessage";
  static constexpr auto fields =
      std::tuple{field("host_token", &T::host_token), field("session_id", &T::session_id),
                 field("type", &T::type)};
};

namespace fernwick::coop::tunnel {

std::expected<AuthReply, std::string> deserialize_auth_reply(std::string_view text) {
  return read_object<AuthReply>(text);
}

std::expected<ControlFrame, std::string> deserialize_control_frame(std::string_view text) {
  return read_object<ControlFrame>(text);
}

std::expected<StreamPreamble, std::string> deserialize_stream_preamble(std::string_view bytes) {
  return read_object<StreamPreamble>(bytes);
}

std::string auth_message(std::string_view host_token, std::string_view session_id) {
  return serde::to_json(AuthMessage{std::string(host_token), std::string(session_id), "auth"});
}

}  // namespace fernwick::coop::tunnel
