#pragma once

#include <string>

#include <boost/asio/awaitable.hpp>

#include "skins/client/skin_profile.h"

namespace fernwick::skins {

/// Puts a library skin on the product account: the skin file with `model`, then the entry's
/// cape file, or, without one, a reset of the cape the account wears. A failed cape step does
/// not undo the skin: it is logged and answered as "skins.error.capeFailed" beside the skin's
/// record. Throws "Invalid filename" for an id that names no file, and the skin upload's
/// failures.
boost::asio::awaitable<client::ApplySkinResult> apply_saved_skin_to_fernwick(std::string skin_id,
                                                                             std::string model);

}  // namespace fernwick::skins
