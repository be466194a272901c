/*
 * Renews the stored tokens of Microsoft accounts through refresh_tokens and writes the result back
 * into the account list. refresh_accounts picks the due accounts and runs refresh_for_launch for
 * each, while ensure_fresh_microsoft_token serves a caller that needs one usable game token now.
 * Both paths take the same lock per account and read the account again once they hold it. They
 * differ on failure: the first logs it and may mark the account, the second throws.
 */
#include "accounts/microsoft/microsoft_refresh.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "accounts/account_list_log.h"
#include "accounts/log_targets.h"
#include "accounts/microsoft/token_refresh.h"
#include "core/log.h"

namespace fernwick::accounts::microsoft {
namespace {

// Runs inside update_microsoft_account, on the stored entry, not on the account that was read
// before the network request.
void apply(records::MicrosoftProfile& stored, const microsoft::RenewedTokens& renewed) {
  stored.minecraft_token = renewed.minecraft_token;
  stored.microsoft_token = renewed.microsoft_token;
  stored.invalid_token = false;
}

}  // namespace

// Keeps a reference to the account list, which must outlive this object. client_id_ is called anew
// for each renewal.
MicrosoftRefresh::MicrosoftRefresh(accounts::AccountList& accounts,
                                   microsoft::MicrosoftEndpoints endpoints,
                                   std::function<std::string()> client_id)
    : accounts_(accounts), endpoints_(std::move(endpoints)), client_id_(std::move(client_id)) {}

// The mutex covers only the map lookup and is released before the caller awaits the returned lock.
// Entries stay in locks_ for the object's life, so one id gives the same AsyncLock to each caller;
// dropping an entry in use would let two renewals of one account overlap.
std::shared_ptr<AsyncLock> MicrosoftRefresh::lock_for(const records::Uuid& id) {
  std::lock_guard guard(locks_mutex_);
  auto& lock = locks_[id];
  if (!lock) lock = std::make_shared<AsyncLock>();
  return lock;
}

boost::asio::awaitable<void> MicrosoftRefresh::refresh_accounts() {
  std::vector<records::Uuid> due;
  const auto now = records::now_utc();
  for (const records::AnyProfile& account : accounts_.snapshot().accounts) {
    const auto* microsoft = std::get_if<records::MicrosoftProfile>(&account);
    if (microsoft != nullptr && microsoft::account_needs_refresh(*microsoft, now))
      due.push_back(microsoft->unique_id);
  }
  if (due.empty()) co_return;
  // The accounts renew side by side inside this task; each account's chain stays in order.
  const auto executor = co_await boost::asio::this_coro::executor;
  using Renewal = decltype(boost::asio::co_spawn(executor, refresh_for_launch(due.front()),
                                                 boost::asio::deferred));
  // Deferred operations do not start when they are built; the parallel group launches them
  // together. It waits for them all, so one that finishes early cancels none of the others.
  std::vector<Renewal> renewals;
  for (const records::Uuid& id : due) {
    renewals.push_back(
        boost::asio::co_spawn(executor, refresh_for_launch(id), boost::asio::deferred));
  }
  (void)co_await boost::asio::experimental::make_parallel_group(std::move(renewals))
      .async_wait(boost::asio::experimental::wait_for_all(), boost::asio::use_awaitable);
}

boost::asio::awaitable<void> MicrosoftRefresh::refresh_for_launch(records::Uuid id) {
  const auto lock = lock_for(id);
  const auto guard = co_await lock->lock();
  // Read only after the lock is held: if another caller has just renewed this account, its new
  // tokens are seen here and the check below ends the call. An account removed meanwhile ends it
  // too.
  const auto account = accounts_.find_microsoft(id);
  if (!account || !microsoft::account_needs_refresh(*account, records::now_utc())) co_return;
  try {
    const auto renewed = co_await microsoft::refresh_tokens(endpoints_, client_id_(),
                                                            account->microsoft_token.refresh_token);
    accounts_.update_microsoft_account(
        id, [&](records::MicrosoftProfile& stored) { apply(stored, renewed); });
    account_list_log().info("Refreshed Microsoft account {}", account->username);
  } catch (const microsoft::RefreshError& failure) {
    // An unreachable service says nothing about the refresh token, so invalid_token keeps its
    // value and a later call can try again.
    if (failure.kind() == microsoft::RefreshError::Kind::Unreachable) {
      account_list_log().warn("Could not reach Microsoft to refresh {}: {}", account->username,
                              failure.what());
      co_return;
    }
    // Any other RefreshError kind marks the account; apply clears the mark at the next successful
    // renewal.
    accounts_.update_microsoft_account(
        id, [](records::MicrosoftProfile& stored) { stored.invalid_token = true; });
    account_list_log().warn("Set invalid token for account: {}", account->username);
    account_list_log().error("Error refreshing Microsoft account {}: {}", account->username,
                             failure.what());
  } catch (const std::exception& failure) {
    account_list_log().error("Error refreshing Microsoft account {}: {}", account->username,
                             failure.what());
  }
}

boost::asio::awaitable<std::string> MicrosoftRefresh::ensure_fresh_microsoft_token(
    records::Uuid id) {
  auto account = accounts_.find_microsoft(id);
  if (!account) throw accounts::AccountsError(std::string(kMicrosoftAccountNotFound));
  // First check without the lock, so a token that is still good costs no wait behind a renewal in
  // progress.
  if (!microsoft::game_token_needs_refresh(*account, records::now_utc()))
    co_return account->minecraft_token.access_token;
  const auto lock = lock_for(id);
  const auto guard = co_await lock->lock();
  // Repeats the lookup and the check, since the wait for the lock may have let another caller
  // renew or remove the account.
  account = accounts_.find_microsoft(id);
  if (!account) throw accounts::AccountsError(std::string(kMicrosoftAccountNotFound));
  if (!microsoft::game_token_needs_refresh(*account, records::now_utc()))
    co_return account->minecraft_token.access_token;
  std::optional<microsoft::RenewedTokens> renewed;
  std::string failure_text;
  try {
    renewed = co_await microsoft::refresh_tokens(endpoints_, client_id_(),
                                                 account->microsoft_token.refresh_token);
  } catch (const std::exception& failure) {
    failure_text = failure.what();
  }
  // Each renewal failure becomes an AccountsError with the same text. Unlike refresh_for_launch,
  // this path leaves invalid_token alone.
  if (!renewed) throw accounts::AccountsError(failure_text);
  accounts_.update_microsoft_account(
      id, [&](records::MicrosoftProfile& stored) { apply(stored, *renewed); });
  co_return renewed->minecraft_token.access_token;
}

}  // namespace fernwick::accounts::microsoft
