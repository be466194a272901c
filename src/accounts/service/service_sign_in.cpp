/*
 * Signs the user in to the account service through the system browser. sign_in binds a loopback
 * port, builds the authorization address from a PKCE challenge and a state, hands it to the
 * browser and suspends. Meanwhile answer_browser handles the requests reaching that port, and the
 * one with the right state goes on through complete to exchange_code. The outcome comes back
 * through the shared BrowserReturn that sign_in waits on. mutex_ guards pending_url_ and
 * open_failed_, which link the waiting sign-in with repeated calls and with late reports from the
 * opener.
 */
#include "accounts/service/service_sign_in.h"

#include <array>
#include <expected>

#include <fmt/format.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include "accounts/callback/callback_query.h"
#include "accounts/callback/callback_server.h"
#include "accounts/callback/result_page.h"
#include "accounts/log_targets.h"
#include "accounts/microsoft/pkce.h"
#include "accounts/service/browser_return.h"
#include "accounts/service/product_account_log.h"
#include "core/log.h"
#include "core/runtime.h"
#include "net/http/request.h"
#include "net/loopback/loopback_listener.h"
#include "util/text/percent.h"

namespace fernwick::accounts::service {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

struct CodeBody {
  std::string grant_type = "AUTHORIZATION_CODE";
  std::string code;
  std::string code_verifier;
  std::string redirect_uri;
};

}  // namespace
}  // namespace fernwick::accounts::service

// A specialization has to stand in a namespace that encloses the primary template, so the
// namespaces above are closed first and reopened below. It must also come before code_request,
// which serializes the body.
template <>
struct fernwick::serde::Record<fernwick::accounts::service::CodeBody> {
  using T = fernwick::accounts::service::CodeBody;
  static constexpr std::string_view name = "CodeBody";
  static constexpr auto fields =
      std::tuple{field("grantType", &T::grant_type), field("code", &T::code),
                 field("codeVerifier", &T::code_verifier), field("redirectUri", &T::redirect_uri)};
};

namespace fernwick::accounts::service {
namespace {

net::http::RequestOptions code_request(const std::string& base, CodeBody body) {
  auto options = net::http::new_request_options("POST", base + "/oauth/token");
  options.context = "Fernwick account";
  options.with_json_body(body);
  return options;
}

net::http::RequestOptions me_request(const std::string& base, const std::string& access_token) {
  auto options = net::http::new_request_options("GET", base + "/me");
  options.context = "Fernwick account";
  options.with_bearer(access_token);
  return options;
}

}  // namespace

/// What a started sign-in waits for the browser with.
struct ServiceSignIn::Started {
  std::string state;
  // Stays in the process until the code exchange; the authorization address carries only the
  // challenge derived from it.
  std::string verifier;
  // The same string goes into the authorization address and the token request, since OAuth has the
  // service compare the two.
  std::string redirect_uri;
  // Read once per sign-in, so the code is exchanged at the service that issued it even if
  // auth_base_url answers differently later.
  std::string base;
};

namespace {

/// Turns the browser's code into the account.
asio::awaitable<records::FernwickProfile> exchange_code(std::string code,
                                                        ServiceSignIn::Started started) {
  CodeBody body;
  body.code = std::move(code);
  body.code_verifier = std::move(started.verifier);
  body.redirect_uri = std::move(started.redirect_uri);
  const TokenResponse tokens = co_await request_tokens(code_request(started.base, std::move(body)));
  const MeResponse me =
      co_await net::http::request_json<MeResponse>(me_request(started.base, tokens.access_token));
  // The account id comes from the access token, not from the "/me" answer, which supplies only
  // nickname and email. Without an id nothing is returned, so complete stores nothing.
  const auto id = access_token_subject(tokens.access_token);
  if (!id) throw ServiceSignInError("Сервис не сообщил, какому аккаунту принадлежит вход");
  records::FernwickProfile profile = new_fernwick_profile(*id, me.nickname);
  profile.email = me.email;
  profile.session = session_from_token_response(tokens);
  co_return profile;
}

}  // namespace

// Dependencies holds the account list by reference, so the list has to outlive this object.
ServiceSignIn::ServiceSignIn(Dependencies dependencies) : deps_(std::move(dependencies)) {}

// True means only that the hand-over began without an exception; a later failure arrives through
// open_failed. The callback keeps its own copy of the address because the caller's string may be
// gone by then, and it captures this, so the object has to outlive such a report.
bool ServiceSignIn::open(const std::string& url) {
  try {
    deps_.open_url(url, [this, url](const std::string& why) { open_failed(url, why); });
    return true;
  } catch (const std::exception& e) {
    if (!deps_.show_address)
      throw ServiceSignInError(fmt::format("Не удалось открыть браузер: {}", e.what()));
    // Without a desktop nothing can open a browser; the page shows the address instead. The
    // opener's text names the address, which stays out of the log.
    product_account_log().info(
        "fernwick: no browser could be opened, the page shows the sign-in address");
    return false;
  }
}

void ServiceSignIn::open_failed(const std::string& url, const std::string& why) {
  std::lock_guard lock(mutex_);
  // An empty optional equals no string, so a report that arrives after the sign-in has ended is
  // dropped, as is one for a different address.
  if (pending_url_ != url) return;
  open_failed_ = true;
  product_account_log().info(
      "fernwick: the browser did not open ({}), the page shows the sign-in address", why);
  show(url, false);
}

void ServiceSignIn::open_and_show(const std::string& url) {
  {
    std::lock_guard lock(mutex_);
    // Reset before the hand-over, because a failure may be reported while open is still running.
    // In that case open returns true, open_failed_ is already true, and the page is told opened =
    // false.
    open_failed_ = false;
  }
  // Runs without the mutex: the opener may call open_failed on this very thread, and std::mutex
  // must not be locked twice by one thread.
  const bool opened = open(url);
  // Under the lock: a failure the opener reports meanwhile is shown last, whichever comes first.
  std::lock_guard lock(mutex_);
  show(url, opened && !open_failed_);
}

// Both callers hold mutex_, so show_address must not call back into anything that locks it on the
// same thread.
void ServiceSignIn::show(const std::string& url, bool opened) {
  if (deps_.show_address) deps_.show_address({url, opened});
}

asio::awaitable<FernwickAccount> ServiceSignIn::complete(std::string code, Started started) {
  records::FernwickProfile profile = co_await exchange_code(std::move(code), std::move(started));
  FernwickAccount view = fernwick_account_view(profile);
  // Copied for the log line, because the profile is moved into the account list next.
  const std::string nickname = profile.username;
  deps_.accounts.store_fernwick_profile(std::move(profile));
  // Announced only after storing, so a listener that reads the account list finds the new account
  // there.
  if (deps_.announce_change) deps_.announce_change(view);
  product_account_log().info("fernwick: signed in as {}", nickname);
  co_return view;
}

asio::awaitable<callback::CallbackAnswer> ServiceSignIn::answer_browser(
    std::string request, std::shared_ptr<BrowserReturn> browser, Started started) {
  callback::CallbackQuery query;
  // A request without a readable target keeps the default query and is judged by take like the
  // others.
  if (const auto target = callback::request_target(request)) {
    query = callback::parse_callback_query(*target);
  }
  // The state is checked before the code is looked at, so a request with a foreign state can
  // neither cancel nor complete the sign-in. The first two cases report nothing, which leaves the
  // wait running.
  switch (browser->take(query.state)) {
    case BrowserReturn::Take::Mismatch:
      co_return callback::result_page_answer("400 Bad Request", callback::kMismatchMessage);
    case BrowserReturn::Take::Gone:
      co_return callback::result_page_answer("400 Bad Request", callback::kNotWaitingMessage);
    case BrowserReturn::Take::Taken: break;
  }
  // The state matched but no code came with it, so this counts as a cancelled sign-in and the
  // report ends the wait.
  if (!query.code) {
    browser->report(std::unexpected(std::string("Вход отменён")));
    co_return callback::result_page_answer("400 Bad Request", callback::kCancelledMessage);
  }
  std::optional<FernwickAccount> account;
  std::string failure;
  try {
    account = co_await complete(*query.code, std::move(started));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // The missing account marks the failure, not the text, so an exception with an empty message is
  // still reported as one.
  if (!account) {
    browser->report(std::unexpected(std::move(failure)));
    co_return callback::result_page_answer("500 Internal Server Error", callback::kFailedMessage);
  }
  browser->report(std::move(*account));
  co_return callback::result_page_answer("200 OK", callback::kSignedInMessage);
}

asio::awaitable<FernwickAccount> ServiceSignIn::sign_in() {
  std::optional<std::string> waiting;
  {
    // The address is copied out and the lock released, because open_and_show locks the same mutex.
    // The call that finds an address here ends with the error below, while the first sign-in keeps
    // waiting.
    std::lock_guard lock(mutex_);
    waiting = pending_url_;
  }
  if (waiting) {
    product_account_log().info("fernwick: reopening the pending sign-in page");
    open_and_show(*waiting);
    throw ServiceSignInError("Ссылка снова открыта в браузере");
  }
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  // The listener's connections share a strand of their own, as on every loopback listener.
  auto acceptor = std::make_shared<tcp::acceptor>(asio::make_strand(executor));
  boost::system::error_code ec;
  // Port 0 lets the system pick a free port, so the real number can be read only after bind. If it
  // picks 50000, the redirect address carries :50000.
  const tcp::endpoint loopback(asio::ip::make_address_v4("127.0.0.1"), 0);
  acceptor->open(loopback.protocol(), ec);
  // Each step runs only if the one before succeeded, so ec still holds the first error when it is
  // checked.
  if (!ec) acceptor->bind(loopback, ec);
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw ServiceSignInError(fmt::format("Не удалось открыть локальный порт: {}", ec.message()));
  const auto port = acceptor->local_endpoint().port();
  const microsoft::Pkce pkce = microsoft::new_pkce();
  Started started{microsoft::new_state(), pkce.verifier,
                  fmt::format("http://127.0.0.1:{}/callback", port), deps_.auth_base_url()};
  const std::string url = fmt::format(
      "{}/oauth/"
      "authorize?client_id={}&redirect_uri={}&code_challenge={}&code_challenge_method=S256&state={"
      "}",
      started.base, util::text::url_encode(kServiceClientId),
      util::text::url_encode(started.redirect_uri), util::text::url_encode(pkce.challenge),
      util::text::url_encode(started.state));
  product_account_log().info("fernwick: waiting for callback on port {}", port);
  // Every connection is answered, and only the one that brings this sign-in's state back ends
  // it: a stranger who finds the port first is shown an error page and the wait goes on.
  auto browser = std::make_shared<BrowserReturn>(executor, started.state);
  // Several connections may call the handler, so it keeps its own copy of started and passes a
  // fresh copy to each answer; exchange_code then moves strings out of that copy only.
  callback::CallbackHandler answer = [this, browser, started](std::string request) {
    return answer_browser(std::move(request), browser, started);
  };
  spawn_logged(acceptor->get_executor(), "fernwick sign-in callback",
               callback::serve_callbacks(acceptor, "fernwick sign-in callback", std::move(answer),
                                         std::string(kProductAccountLog)));
  {
    std::lock_guard lock(mutex_);
    // Set before the hand-over, since open_failed ignores an address that is not pending and would
    // drop an early failure.
    pending_url_ = url;
  }
  open_and_show(url);
  const std::optional<BrowserReturn::Outcome> outcome = co_await browser->wait(deps_.browser_wait);
  // An outcome and a timeout both pass through here, so the port is closed and the pending address
  // cleared before the checks below throw.
  net::loopback::LoopbackListener(port, acceptor).close();
  {
    std::lock_guard lock(mutex_);
    pending_url_.reset();
  }
  // Two layers are unpacked: an empty optional means the time ran out, an error inside it means a
  // cancelled or failed sign-in, and otherwise it holds the account.
  if (!outcome) throw ServiceSignInError("Вход не завершён: браузер не вернулся вовремя");
  if (!*outcome) throw ServiceSignInError(outcome->error());
  co_return **outcome;
}

}  // namespace fernwick::accounts::service
