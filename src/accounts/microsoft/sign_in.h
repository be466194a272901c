#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "accounts/callback/callback_server.h"
#include "accounts/microsoft/endpoints.h"
#include "accounts/records/account_records.h"

namespace fernwick::accounts::microsoft {

/// The one sign-in the launcher waits for: the state and the PKCE verifier of the last
/// authorization address and the redirect address it named. Kept and taken as one record.
struct PendingSignIn {
  std::string state;
  std::string verifier;
  std::string redirect_uri;
};

using callback::CallbackAnswer;

inline constexpr std::string_view kNoListenerText =
    "Microsoft sign-in is unavailable: no local port for the sign-in callback could be opened";

/// The Microsoft sign-in: the authorization address the page opens, and the handling of the
/// browser's return to the loopback callback up to the stored account.
class MicrosoftSignIn {
 public:
  struct Dependencies {
    MicrosoftEndpoints endpoints;
    std::function<std::string()> client_id;
    /// Stores the new account (adds it to the account list, selects and announces it).
    std::function<void(records::MicrosoftProfile)> store;
    /// Shows the main window on its accounts page; throws with the window system's text.
    std::function<void()> bring_to_front;
  };

  explicit MicrosoftSignIn(Dependencies dependencies);

  /// The port of the bound callback listener; until it is set no address can be made.
  void set_callback_port(unsigned short port);

  /// A fresh authorization address (PKCE S256, new state) that replaces any pending sign-in.
  /// Throws SignInError kNoListenerText while no listener is bound.
  std::string authorization_url();

  /// The answer to one request read by the callback listener. Only a callback whose state
  /// matches ends the pending sign-in (a matching one with a code completes it); any other
  /// leaves it waiting, so that another local user guessing at the port cannot void it.
  boost::asio::awaitable<CallbackAnswer> handle_callback(std::string request);

  /// Code exchange, Xbox Live and game services login, the window, the profile, the store.
  /// Throws with the texts the callback logs.
  boost::asio::awaitable<void> complete(std::string code, PendingSignIn pending);

 private:
  /// The pending sign-in when `state` is its state (it is taken out); otherwise it stays.
  struct Taken {
    std::optional<PendingSignIn> pending;
    bool mismatch = false;  ///< a sign-in waits, for another state
  };
  Taken take_pending_for(std::string_view state);

  Dependencies deps_;
  std::mutex mutex_;
  std::optional<unsigned short> port_;
  std::optional<PendingSignIn> pending_;
};

}  // namespace fernwick::accounts::microsoft
