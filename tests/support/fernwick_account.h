/*
 * Builds the content of a profiles file with a single account, so that a test can start already
 * signed in.
 */
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace fernwick::test {

/// profiles.json holding one signed-in Fernwick account, the current one, its session valid for
/// years.
inline nlohmann::json signed_in_fernwick_profiles(const std::string& token,
                                                  const std::string& username,
                                                  const std::string& unique_id) {
  // The refresh token is derived from the access token, so the two differ: "abc" gives
  // "abc-refresh".
  const nlohmann::json session = {{"access_token", token},
                                  {"access_token_expires_at", "2099-01-01T00:00:00Z"},
                                  {"refresh_token", token + "-refresh"},
                                  {"refresh_token_expires_at", "2099-01-01T00:00:00Z"}};
  // The extra braces around the account make `accounts` an array of one object. `current_profile`
  // must equal that account's `unique_id` to point at it.
  return {{"accounts",
           {{{"type", "Fernwick"},
             {"username", username},
             {"unique_id", unique_id},
             {"played_time", 0},
             {"created_at", "2026-01-01T00:00:00Z"},
             {"last_played", nullptr},
             {"email", nullptr},
             {"session", session}}}},
          {"current_profile", unique_id}};
}

}  // namespace fernwick::test
