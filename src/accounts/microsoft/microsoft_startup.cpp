/*
 * Two start-up steps that hand their long work to spawn_logged and return without waiting for it.
 * One renews the account tokens, the other binds the callback listener and passes its requests to
 * the sign-in object. Both check MICROSOFT_ACCOUNTS.is_set() before anything calls get().
 */
#include "accounts/microsoft/microsoft_startup.h"

#include <boost/asio/this_coro.hpp>

#include "accounts/microsoft/callback_listener.h"
#include "accounts/microsoft/microsoft_accounts.h"
#include "core/runtime.h"
#include "startup_timing/startup_timing.h"

namespace fernwick::accounts::microsoft {
namespace {

using startup_timing::StartupStage;

boost::asio::awaitable<void> refresh_then_mark() {
  // Awaited before the mark, so the stage is recorded when the renewals have ended, not when they
  // were started.
  co_await MICROSOFT_ACCOUNTS.get().refresh().refresh_accounts();
  startup_timing::mark_stage(StartupStage::kMsaRefreshed);
}

// The listener is a parameter, so the coroutine frame owns it for the rest of the run.
boost::asio::awaitable<void> serve_forever(CallbackListener listener) {
  co_await listener.serve([](std::string request) {
    return MICROSOFT_ACCOUNTS.get().sign_in().handle_callback(std::move(request));
  });
}

}  // namespace

boost::asio::awaitable<void> start_account_refresh() {
  if (!MICROSOFT_ACCOUNTS.is_set()) co_return;
  spawn_logged(co_await boost::asio::this_coro::executor, "account refresh", refresh_then_mark());
}

boost::asio::awaitable<void> bind_sign_in_listener() {
  const auto executor = co_await boost::asio::this_coro::executor;
  if (!MICROSOFT_ACCOUNTS.is_set()) {
    startup_timing::mark_stage(StartupStage::kOauthServerBound);
    co_return;
  }
  if (auto listener = CallbackListener::bind(executor)) {
    // The port is set before serving starts. With no listener it stays unset, and
    // authorization_url then throws SignInError.
    MICROSOFT_ACCOUNTS.get().sign_in().set_callback_port(listener->port());
    spawn_logged(executor, "OAuth callback listener", serve_forever(std::move(*listener)));
  }
  startup_timing::mark_stage(StartupStage::kOauthServerBound);
}

}  // namespace fernwick::accounts::microsoft
