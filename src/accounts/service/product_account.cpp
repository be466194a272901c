/*
 * Builds the session policy and the sign-in from one setup. setup_ is declared first and so
 * initialised first; the parts read that member because the parameter has been moved from.
 */
#include "accounts/service/product_account.h"

namespace fernwick::accounts::service {

ProductAccount::ProductAccount(accounts::AccountList& accounts, ProductSetup setup)
    : setup_(std::move(setup)),
      session_({accounts, setup_.auth_base_url, setup_.announce_change}),
      sign_in_({.accounts = accounts,
                .auth_base_url = setup_.auth_base_url,
                .open_url = setup_.open_url,
                .show_address = setup_.show_address,
                .announce_change = setup_.announce_change}) {}

}  // namespace fernwick::accounts::service
