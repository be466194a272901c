#pragma once

#include <boost/asio/awaitable.hpp>

namespace fernwick::accounts::microsoft {

/// Start-up step (skipped while the accounts are not wired): renews the tokens of the stored
/// Microsoft accounts in the background, then records the stage msa_refreshed. Returns at once.
boost::asio::awaitable<void> start_account_refresh();

/// Start-up step (skipped while the accounts are not wired): binds the sign-in callback listener
/// (127.0.0.1, from port 25000), serves it for the rest of the run and records the stage
/// oauth_server_bound, bound or not.
boost::asio::awaitable<void> bind_sign_in_listener();

}  // namespace fernwick::accounts::microsoft
