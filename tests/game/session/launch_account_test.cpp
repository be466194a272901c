/*
 * Checks how a stored profile of each of three kinds becomes the account of a launch: the identity
 * given to the game, the id and the flag for an invalid token. One table runs the profiles through
 * `launch_account_of`.
 */
#include "game/session/launch_account.h"

#include <gtest/gtest.h>

namespace fernwick::game::session {
namespace {

namespace records = accounts::records;

TEST(LaunchAccountTest, EachKindTellsTheGameWhoPlays) {
  std::string error;
  // Dereferenced without a check, which holds because the literal is a well-formed UUID.
  const auto id = *records::Uuid::parse("0b7c2a4e-1111-2222-3333-444455556666", error);
  records::MicrosoftProfile microsoft;
  microsoft.username = "Alex";
  microsoft.unique_id = id;
  microsoft.minecraft_token.access_token = "ms-token";
  microsoft.invalid_token = true;
  records::FernwickProfile own;
  own.username = "Own";
  own.unique_id = id;
  own.session.access_token = "product-token";
  records::FreeProfile offline;
  offline.username = "Steve";
  offline.unique_id = id;

  struct Case {
    records::AnyProfile profile;
    launch::AccountKind kind;
    const char* name;
    const char* token;
    bool invalid;
  };
  // `product-token` must not reach the game, so that row expects an empty token; the offline
  // profile, which has no token, gives its UUID in that place.
  const Case cases[] = {
      {microsoft, launch::AccountKind::kMicrosoft, "Alex", "ms-token", true},
      {own, launch::AccountKind::kFernwick, "Own", "", false},
      {offline, launch::AccountKind::kFree, "Steve", "0b7c2a4e-1111-2222-3333-444455556666", false},
  };
  for (const auto& c : cases) {
    const auto account = launch_account_of(c.profile);
    EXPECT_EQ(account.identity.kind, c.kind) << c.name;
    EXPECT_EQ(account.identity.player_name, c.name);
    EXPECT_EQ(account.identity.access_token, c.token) << c.name;
    EXPECT_EQ(account.identity.uuid, "0b7c2a4e-1111-2222-3333-444455556666") << c.name;
    EXPECT_EQ(account.unique_id, "0b7c2a4e-1111-2222-3333-444455556666") << c.name;
    EXPECT_EQ(account.invalid_token, c.invalid) << c.name;
  }
}

}  // namespace
}  // namespace fernwick::game::session
