/*
 * Joins the token refresh and the sign-in of Microsoft accounts around an account list that is
 * owned elsewhere.
 */
#include "accounts/microsoft/microsoft_accounts.h"

namespace fernwick::accounts::microsoft {

// The list is held by reference, also inside the store callback, so it must outlive this object.
// setup_ has to be declared before refresh_ and sign_in_, which are built from it.
MicrosoftAccounts::MicrosoftAccounts(accounts::AccountList& accounts, MicrosoftSetup setup)
    : accounts_(accounts),
      setup_(std::move(setup)),
      refresh_(accounts, setup_.endpoints, setup_.client_id),
      sign_in_({.endpoints = setup_.endpoints,
                .client_id = setup_.client_id,
                .store =
                    [&accounts](records::MicrosoftProfile account) {
                      accounts.add_microsoft_account(std::move(account));
                    },
                .bring_to_front = setup_.bring_to_front}) {}

void MicrosoftAccounts::purge_account_skin_cache(const records::Uuid& id) {
  if (!setup_.purge_skin_cache) return;
  // The name is looked up at the time of the purge; an unlisted account is purged by id alone.
  const auto account = accounts_.find(id);
  setup_.purge_skin_cache(id.to_string(), account ? std::optional(records::username_of(*account))
                                                  : std::optional<std::string>());
}

}  // namespace fernwick::accounts::microsoft
