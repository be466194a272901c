#pragma once

#include <string>

#include "accounts/records/account_records.h"

namespace fernwick::accounts::offline {

/// A new offline account with this name and a random id, never played.
records::FreeProfile new_free_profile(std::string username);

/// A new offline account with a generated name: "Fernling_" and the first six digits of the
/// upper-case 32-digit form of a random UUID, independent of the account's own random id.
records::FreeProfile generate_free_profile();

}  // namespace fernwick::accounts::offline
