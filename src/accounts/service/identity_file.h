#pragma once

#include <filesystem>

#include "accounts/records/account_records.h"

namespace fernwick::accounts::service {

/// Takes over the product session of the older file identity.json once: the file is deleted
/// whatever it holds; a nickname with an access token whose "sub" names the account becomes
/// the product account of `configuration` (not selected, no event). True when the list changed.
bool adopt_identity_file(const std::filesystem::path& file,
                         records::ProfilesConfiguration& configuration);

}  // namespace fernwick::accounts::service
