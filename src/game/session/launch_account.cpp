/*
 * Turns a stored profile of one of several kinds into the flat account data a launch carries. The
 * name and id are filled the same way for each kind, then the kind held decides the identity's
 * kind and its token.
 */
#include "game/session/launch_account.h"

#include <variant>

namespace fernwick::game::session {

namespace records = accounts::records;
using launch::AccountKind;

launch::steps::LaunchAccount launch_account_of(const records::AnyProfile& profile) {
  launch::steps::LaunchAccount account;
  account.unique_id = records::unique_id_of(profile).to_string();
  account.username = records::username_of(profile);
  account.identity.player_name = account.username;
  account.identity.uuid = account.unique_id;
  // Only this branch sets invalid_token, which LaunchService::launch_account checks to refuse a
  // launch.
  if (const auto* microsoft = std::get_if<records::MicrosoftProfile>(&profile)) {
    account.identity.kind = AccountKind::kMicrosoft;
    account.identity.access_token = microsoft->minecraft_token.access_token;
    account.invalid_token = microsoft->invalid_token;
  } else if (std::holds_alternative<records::FernwickProfile>(profile)) {
    account.identity.kind = AccountKind::kFernwick;
  } else {
    account.identity.kind = AccountKind::kFree;
    account.identity.access_token = account.unique_id;
  }
  return account;
}

}  // namespace fernwick::game::session
