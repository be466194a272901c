#pragma once

#include "accounts/log_targets.h"
#include "core/log.h"

namespace fernwick::accounts {

/// The log of the account list, profiles.json and the refresh of stored Microsoft accounts.
inline spdlog::logger& account_list_log() { return log::logger(kAccountListLog); }

}  // namespace fernwick::accounts
