/*
 * Hands one account list to the Microsoft and product account services, so that a finished
 * Microsoft sign-in stores its account in the list the launcher reads.
 */
#include "accounts/commands/accounts.h"

namespace fernwick::accounts::commands {

// The configuration moves on into list_, so read the accounts from there and not from setup(). The
// store callback keeps this, so the object must stay at its address.
Accounts::Accounts(AccountsSetup setup)
    : setup_(std::move(setup)),
      list_(std::move(setup_.configuration), setup_.save, setup_.events),
      refresh_(list_, setup_.endpoints, setup_.microsoft_client_id),
      sign_in_({.endpoints = setup_.endpoints,
                .client_id = setup_.microsoft_client_id,
                .store = [this](records::MicrosoftProfile account) { list_.add_microsoft_account(std::move(account)); },
                .bring_to_front = setup_.bring_to_front}),
      session_({list_, setup_.auth_base_url, setup_.announce_fernwick_change}),
      service_sign_in_({.accounts = list_,
                        .auth_base_url = setup_.auth_base_url,
                        .open_url = setup_.open_url,
                        .announce_change = setup_.announce_fernwick_change}) {}

void Accounts::purge_account_skin_cache(const records::Uuid& id) {
  if (!setup_.purge_skin_cache) return;
  // An id the list does not know is still purged, just without a user name.
  const auto account = list_.find(id);
  setup_.purge_skin_cache(id.to_string(),
                          account ? std::optional(records::username_of(*account)) : std::optional<std::string>());
}

}  // namespace fernwick::accounts::commands
