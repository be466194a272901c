#pragma once

#include "accounts/records/account_records.h"
#include "game/launch/steps/launch_context.h"

namespace fernwick::game::session {

/// The launch's copy of an account: who the game is told is playing when there is no game
/// session. An offline account's access token is its own uuid; an account of our own service
/// has none of its own (its game session is fetched by the launch).
launch::steps::LaunchAccount launch_account_of(const accounts::records::AnyProfile& profile);

}  // namespace fernwick::game::session
