/*
 * Runs the browser sign-in from the authorization address to the stored account. authorization_url
 * records one pending attempt, and handle_callback matches the callback's state against it, takes
 * it and passes it to complete, which exchanges the code, logs in to the game and stores the
 * profile. The port and the pending attempt are shared under mutex_, which is not held during
 * network requests. set_callback_port must have been called before an address can be made.
 */
#include "accounts/microsoft/sign_in.h"

#include <exception>

#include <fmt/format.h>

#include "accounts/callback/callback_query.h"
#include "accounts/callback/result_page.h"
#include "accounts/log_targets.h"
#include "accounts/microsoft/authorization_url.h"
#include "accounts/microsoft/credential_errors.h"
#include "accounts/microsoft/minecraft_login.h"
#include "accounts/microsoft/minecraft_profile.h"
#include "accounts/microsoft/pkce.h"
#include "accounts/microsoft/sign_in_log.h"
#include "accounts/microsoft/token_endpoint.h"
#include "core/log.h"

namespace fernwick::accounts::microsoft {
namespace {

CallbackAnswer page(std::string_view status, std::string_view message) {
  return callback::result_page_answer(status, message);
}

}  // namespace

MicrosoftSignIn::MicrosoftSignIn(Dependencies dependencies) : deps_(std::move(dependencies)) {}

void MicrosoftSignIn::set_callback_port(unsigned short port) {
  std::lock_guard lock(mutex_);
  port_ = port;
}

std::string MicrosoftSignIn::authorization_url() {
  const Pkce pkce = new_pkce();
  PendingSignIn pending{new_state(), pkce.verifier, ""};
  const std::string authorize = deps_.endpoints.authorize_url();
  const std::string client_id = deps_.client_id();
  std::lock_guard lock(mutex_);
  if (!port_) throw SignInError(std::string(kNoListenerText));
  // Kept with the attempt because the code exchange sends the same redirect address again.
  pending.redirect_uri = callback_redirect_uri(*port_);
  std::string url = microsoft::authorization_url({.authorize_endpoint = authorize,
                                                  .client_id = client_id,
                                                  .state = pending.state,
                                                  .code_challenge = pkce.challenge,
                                                  .redirect_uri = pending.redirect_uri});
  // Replaces an earlier attempt, so a callback from an older address no longer matches.
  pending_ = std::move(pending);
  return url;
}

// Gives one of three results: nothing pending, a mismatch, or the attempt itself. A mismatch
// leaves the attempt in place, so a stray callback does not end it. A match empties it under the
// same lock, so a repeated callback finds nothing waiting.
MicrosoftSignIn::Taken MicrosoftSignIn::take_pending_for(std::string_view state) {
  std::lock_guard lock(mutex_);
  if (!pending_) return Taken{};
  if (!callback::state_matches(state, pending_->state)) return Taken{.mismatch = true};
  return Taken{.pending = std::exchange(pending_, std::nullopt)};
}

boost::asio::awaitable<CallbackAnswer> MicrosoftSignIn::handle_callback(std::string request) {
  if (!callback::is_get_request_for(request, "/callback")) {
    co_return CallbackAnswer{"404 Not Found", "text/plain; charset=utf-8", "Not found"};
  }
  // Dereferencing the target relies on the request check above having passed.
  const auto query = callback::parse_callback_query(*callback::request_target(request));
  if (!query.state) co_return page("400 Bad Request", callback::kMismatchMessage);
  Taken taken = take_pending_for(*query.state);
  if (taken.mismatch) co_return page("400 Bad Request", callback::kMismatchMessage);
  if (!taken.pending) co_return page("400 Bad Request", callback::kNotWaitingMessage);
  // Comes after the attempt was taken, so a callback without a code ends it and a new address is
  // needed.
  if (!query.code) co_return page("400 Bad Request", callback::kCancelledMessage);
  std::string failure;
  try {
    co_await complete(*query.code, std::move(*taken.pending));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure.empty()) co_return page("200 OK", callback::kSignedInMessage);
  // The reason goes to the log; the browser page gets only a fixed message.
  sign_in_log().error("Microsoft sign-in failed: {}", failure);
  co_return page("500 Internal Server Error", callback::kFailedMessage);
}

boost::asio::awaitable<void> MicrosoftSignIn::complete(std::string code, PendingSignIn pending) {
  CodeExchange exchange{deps_.client_id(), std::move(code), std::move(pending.verifier),
                        std::move(pending.redirect_uri)};
  const OAuthTokenAnswer tokens = co_await exchange_code(deps_.endpoints, std::move(exchange));
  std::optional<MinecraftLoginAnswer> login;
  std::string failure;
  try {
    login = co_await xbox_minecraft_login(deps_.endpoints, tokens.access_token);
  } catch (const std::exception& e) {
    // The prefix tells which stage failed; errors of the code exchange above pass on without one.
    failure = fmt::format("Minecraft login failed: {}", e.what());
  }
  if (!login) throw SignInError(failure);
  // Runs once the game login has succeeded, without waiting for the profile.
  deps_.bring_to_front();
  // Read before the profile request, so the time that request takes is not added to the token
  // expiries.
  const records::UtcNanos taken_at = records::now_utc();
  std::optional<records::MicrosoftProfile> account;
  try {
    MojangAccountInfo profile =
        co_await fetch_minecraft_profile(deps_.endpoints, login->access_token);
    account = new_microsoft_profile(tokens, *login, std::move(profile), taken_at);
  } catch (const std::exception& e) {
    failure = fmt::format("Failed to fetch Microsoft profile: {}", e.what());
  }
  if (!account) throw SignInError(failure);
  // Reached only when each earlier step succeeded, so a failed sign-in stores nothing.
  deps_.store(std::move(*account));
}

}  // namespace fernwick::accounts::microsoft
