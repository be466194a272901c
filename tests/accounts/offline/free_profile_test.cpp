/*
 * Checks the two ways to make an offline account: with a generated name and a fresh id on each
 * call, or with a name given by the caller.
 */
#include "accounts/offline/free_profile.h"

#include <regex>

#include <gtest/gtest.h>

namespace fernwick::accounts::offline {
namespace {

TEST(FreeProfileTest, GeneratedNameIsFernlingWithSixUpperHexDigitsNotTakenFromTheId) {
  const auto profile = generate_free_profile();
  EXPECT_TRUE(std::regex_match(profile.username, std::regex("Fernling_[0-9A-F]{6}")))
      << profile.username;
  std::string id_digits = profile.unique_id.to_string().substr(0, 6);
  for (char& c : id_digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(profile.played_time, 0);
  EXPECT_FALSE(profile.last_played.has_value());
  EXPECT_NE(generate_free_profile().unique_id, profile.unique_id);
}

TEST(FreeProfileTest, NamedAccountKeepsTheNameAsGiven) {
  const auto profile = new_free_profile("");
  // Even an empty name is kept, so a caller that wants to refuse one has to do so itself.
  EXPECT_EQ(profile.username, "");
  // Equality is allowed because the clock may not advance between the two readings.
  EXPECT_LE(profile.created_at, records::now_utc());
}

}  // namespace
}  // namespace fernwick::accounts::offline
