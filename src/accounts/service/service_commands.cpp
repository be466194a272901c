/*
 * Binds three command names to coroutines that forward to the session policy or the sign-in of the
 * one ProductAccount.
 */
#include "accounts/service/service_commands.h"

#include "accounts/service/product_account.h"
#include "command/frame.h"

namespace fernwick::accounts::service {
namespace {

// Looked up when a command runs, not when the table is built, so FERNWICK_ACCOUNT must be set
// before the first command but not before service_commands().
ProductAccount& product() { return FERNWICK_ACCOUNT.get(); }

boost::asio::awaitable<std::optional<FernwickAccount>> fernwick_account() {
  co_return co_await product().session().current_account();
}

boost::asio::awaitable<FernwickAccount> fernwick_login() {
  co_return co_await product().sign_in().sign_in();
}

boost::asio::awaitable<void> fernwick_logout() { co_await product().session().logout(); }

}  // namespace

command::CommandTable service_commands() {
  return {
      command::task_command("fernwick_account", &fernwick_account),
      command::task_command("fernwick_login", &fernwick_login),
      command::task_command("fernwick_logout", &fernwick_logout),
  };
}

}  // namespace fernwick::accounts::service
