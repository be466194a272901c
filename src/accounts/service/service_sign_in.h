#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "accounts/account_list.h"
#include "accounts/callback/callback_server.h"
#include "accounts/service/service_records.h"
#include "serde/record.h"

namespace fernwick::accounts::service {

/// Client identifier of the launcher at the account service.
inline constexpr std::string_view kServiceClientId = "fernwick-launcher";
/// How long the sign-in waits for the browser to come back.
inline constexpr std::chrono::seconds kBrowserWait{300};

/// The sign-in address a waiting sign-in tells the page: the page shows it (to copy, as a link and
/// with a button that opens it from the page) and, when the launcher could not hand it to a
/// browser (no desktop, or the opener failed), says that no browser opened.
struct SignInAddress {
  std::string url;
  bool opened = false;
};

}  // namespace fernwick::accounts::service

template <>
struct fernwick::serde::Record<fernwick::accounts::service::SignInAddress> {
  using T = fernwick::accounts::service::SignInAddress;
  static constexpr std::string_view name = "SignInAddress";
  static constexpr auto fields = std::tuple{field("url", &T::url), field("opened", &T::opened)};
};

namespace fernwick::accounts::service {

/// Thrown with the texts the page is answered.
class ServiceSignInError : public Error {
 public:
  using Error::Error;
};

class BrowserReturn;

/// The sign-in to the product's own account service through the system browser: a listener on
/// 127.0.0.1 (port chosen by the system) for as long as the sign-in waits, PKCE S256 and a
/// state, the code exchange, "/me", the account id from the token, the stored account. Only
/// the request that brings the state back completes it; any other is shown an error page.
class ServiceSignIn {
 public:
  /// What a started sign-in waits for the browser with.
  struct Started;

  struct Dependencies {
    accounts::AccountList& accounts;
    std::function<std::string()> auth_base_url;
    /// Opens a URL in the user's browser; throws with the opener's text, or calls its second
    /// argument with why when the opener finds out only later that no browser opened.
    std::function<void(const std::string& url, std::function<void(const std::string& why)>)>
        open_url;
    /// Tells the page the address of the waiting sign-in (`fernwick:sign_in_address`), also
    /// when the browser could not be opened: then the sign-in goes on waiting for the user to
    /// open the address by hand instead of failing. A hand-over that fails later tells it
    /// again, not opened.
    std::function<void(const SignInAddress&)> show_address;
    std::function<void(const std::optional<FernwickAccount>&)> announce_change;
    std::chrono::milliseconds browser_wait = kBrowserWait;
  };

  explicit ServiceSignIn(Dependencies dependencies);

  /// Runs one sign-in; while one waits for the browser, a second call only opens its page
  /// again (shows its address) and fails with "Ссылка снова открыта в браузере".
  boost::asio::awaitable<FernwickAccount> sign_in();

 private:
  /// The answer to one request of the callback listener (see BrowserReturn).
  boost::asio::awaitable<callback::CallbackAnswer> answer_browser(
      std::string request, std::shared_ptr<BrowserReturn> browser, Started started);
  /// The code exchange, "/me" and the stored, announced account.
  boost::asio::awaitable<FernwickAccount> complete(std::string code, Started started);
  /// Hands `url` to the browser; false when it could not be opened.
  bool open(const std::string& url);
  /// The opener found out that `url` did not open: the page says so while it still waits.
  void open_failed(const std::string& url, const std::string& why);
  /// Hands the pending `url` to the browser and tells the page whether it opened.
  void open_and_show(const std::string& url);
  void show(const std::string& url, bool opened);

  Dependencies deps_;
  std::mutex mutex_;
  std::optional<std::string> pending_url_;
  bool open_failed_ = false;  ///< the latest hand-over of pending_url_ failed after it began
};

}  // namespace fernwick::accounts::service
