#pragma once

#include "accounts/log_targets.h"
#include "core/log.h"

namespace fernwick::accounts::service {

/// The log of the product account: its sign-in, its session policy and the identity file.
inline spdlog::logger& product_account_log() { return log::logger(kProductAccountLog); }

}  // namespace fernwick::accounts::service
