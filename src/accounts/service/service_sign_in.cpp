#include "accounts/service/service_sign_in.h"

#include <array>
#include <expected>

#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "accounts/callback/callback_query.h"
#include "accounts/callback/result_page.h"
#include "accounts/log_targets.h"
#include "accounts/microsoft/pkce.h"
#include "core/log.h"
#include "net/http/request.h"
#include "net/loopback/loopback_head.h"
#include "net/loopback/loopback_http.h"
#include "util/text/percent.h"

namespace fernwick::accounts::service {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

spdlog::logger& logger() { return log::logger(kProductAccountLog); }

constexpr std::chrono::seconds kHeadDeadline{10};

struct CodeBody {
  std::string grant_type = "AUTHORIZATION_CODE";
  std::string code;
  std::string code_verifier;
  std::string redirect_uri;
};

}  // namespace
}  // namespace fernwick::accounts::service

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

/// The browser's request head ("" when it sent none in time), answered with the success page.
asio::awaitable<std::string> read_browser_request(tcp::socket socket) {
  const auto head = co_await net::loopback::read_loopback_head(socket, kHeadDeadline);
  co_await net::loopback::write_loopback_response(
      socket, "200 OK", callback::kHtmlUtf8,
      callback::sign_in_result_page(callback::kSignedInMessage));
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  co_return head.value_or("");
}

}  // namespace

namespace {

/// Waits for the browser's one connection and answers it; the request head, or the failure text
/// as the error.
asio::awaitable<std::expected<std::string, std::string>> wait_for_browser(
    tcp::acceptor& acceptor, std::chrono::milliseconds wait) {
  asio::steady_timer timer(acceptor.get_executor(), wait);
  auto outcome = co_await (acceptor.async_accept(asio::as_tuple(asio::use_awaitable)) ||
                           timer.async_wait(asio::as_tuple(asio::use_awaitable)));
  if (outcome.index() == 1)
    co_return std::unexpected("Вход не завершён: браузер не вернулся вовремя");
  auto [accept_error, socket] = std::move(std::get<0>(outcome));
  if (accept_error) co_return std::unexpected(accept_error.message());
  co_return co_await read_browser_request(std::move(socket));
}

/// What a started sign-in waits for the browser with.
struct Started {
  std::string state;
  std::string verifier;
  std::string redirect_uri;
  std::string base;
};

/// Checks the browser's request and turns its code into the account.
asio::awaitable<records::FernwickProfile> finish(const std::string& request, Started started) {
  const auto target = callback::request_target(request);
  if (!target) throw ServiceSignInError("Пустой ответ браузера");
  const auto query = callback::parse_callback_query(*target);
  if (!query.state || !callback::state_matches(*query.state, started.state)) {
    throw ServiceSignInError("Ответ браузера не совпал с запросом входа");
  }
  if (!query.code) throw ServiceSignInError("Вход отменён");
  CodeBody body;
  body.code = *query.code;
  body.code_verifier = std::move(started.verifier);
  body.redirect_uri = std::move(started.redirect_uri);
  const TokenResponse tokens = co_await request_tokens(code_request(started.base, std::move(body)));
  const MeResponse me =
      co_await net::http::request_json<MeResponse>(me_request(started.base, tokens.access_token));
  const auto id = access_token_subject(tokens.access_token);
  if (!id) throw ServiceSignInError("Сервис не сообщил, какому аккаунту принадлежит вход");
  records::FernwickProfile profile = new_fernwick_profile(*id, me.nickname);
  profile.email = me.email;
  profile.session = session_from_token_response(tokens);
  co_return profile;
}

}  // namespace

ServiceSignIn::ServiceSignIn(Dependencies dependencies) : deps_(std::move(dependencies)) {}

bool ServiceSignIn::open(const std::string& url) {
  try {
    deps_.open_url(url, [this, url](const std::string& why) { open_failed(url, why); });
    return true;
  } catch (const std::exception& e) {
    if (!deps_.show_address)
      throw ServiceSignInError(fmt::format("Не удалось открыть браузер: {}", e.what()));
    // Without a desktop nothing can open a browser; the page shows the address instead. The
    // opener's text names the address, which stays out of the log.
    logger().info("fernwick: no browser could be opened, the page shows the sign-in address");
    return false;
  }
}

void ServiceSignIn::open_failed(const std::string& url, const std::string& why) {
  std::lock_guard lock(mutex_);
  if (pending_url_ != url) return;
  open_failed_ = true;
  logger().info("fernwick: the browser did not open ({}), the page shows the sign-in address", why);
  show(url, false);
}

void ServiceSignIn::open_and_show(const std::string& url) {
  {
    std::lock_guard lock(mutex_);
    open_failed_ = false;
  }
  const bool opened = open(url);
  // Under the lock: a failure the opener reports meanwhile is shown last, whichever comes first.
  std::lock_guard lock(mutex_);
  show(url, opened && !open_failed_);
}

void ServiceSignIn::show(const std::string& url, bool opened) {
  if (deps_.show_address) deps_.show_address({url, opened});
}

boost::asio::awaitable<FernwickAccount> ServiceSignIn::sign_in() {
  std::optional<std::string> waiting;
  {
    std::lock_guard lock(mutex_);
    waiting = pending_url_;
  }
  if (waiting) {
    logger().info("fernwick: reopening the pending sign-in page");
    open_and_show(*waiting);
    throw ServiceSignInError("Ссылка снова открыта в браузере");
  }
  tcp::acceptor acceptor(co_await asio::this_coro::executor);
  boost::system::error_code ec;
  const tcp::endpoint loopback(asio::ip::make_address_v4("127.0.0.1"), 0);
  acceptor.open(loopback.protocol(), ec);
  if (!ec) acceptor.bind(loopback, ec);
  if (!ec) acceptor.listen(1, ec);
  if (ec)
    throw ServiceSignInError(fmt::format("Не удалось открыть локальный порт: {}", ec.message()));
  const auto port = acceptor.local_endpoint().port();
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
  logger().info("fernwick: waiting for callback on port {}", port);
  {
    std::lock_guard lock(mutex_);
    pending_url_ = url;
  }
  open_and_show(url);
  const auto request = co_await wait_for_browser(acceptor, deps_.browser_wait);
  acceptor.close(ec);
  {
    std::lock_guard lock(mutex_);
    pending_url_.reset();
  }
  if (!request) throw ServiceSignInError(request.error());
  records::FernwickProfile profile = co_await finish(*request, std::move(started));
  FernwickAccount view = fernwick_account_view(profile);
  const std::string nickname = profile.username;
  deps_.accounts.store_fernwick_profile(std::move(profile));
  if (deps_.announce_change) deps_.announce_change(view);
  logger().info("fernwick: signed in as {}", nickname);
  co_return view;
}

}  // namespace fernwick::accounts::service
