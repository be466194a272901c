/*
 * Makes offline account records in memory, under a given or a generated name; keeping them is left
 * to the caller.
 */
#include "accounts/offline/free_profile.h"

#include <cctype>

#include "accounts/records/random_values.h"

namespace fernwick::accounts::offline {

records::FreeProfile new_free_profile(std::string username) {
  records::FreeProfile profile;
  profile.username = std::move(username);
  profile.unique_id = records::random_uuid();
  profile.played_time = 0;
  profile.created_at = records::now_utc();
  return profile;
}

records::FreeProfile generate_free_profile() {
  std::string digits;
  for (const char c : records::random_uuid().to_string()) {
    if (c == '-') continue;
    // The cast to unsigned char is needed because toupper is undefined for negative values. An id
    // starting "3f2a9c1e-" gives "Fernling_3F2A9C".
    digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return new_free_profile("Fernling_" + digits.substr(0, 6));
}

}  // namespace fernwick::accounts::offline
