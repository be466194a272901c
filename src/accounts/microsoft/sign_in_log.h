#pragma once

#include "accounts/log_targets.h"
#include "core/log.h"

namespace fernwick::accounts::microsoft {

/// The log of the Microsoft sign-in: its callback listener and the completion of a sign-in.
inline spdlog::logger& sign_in_log() { return log::logger(kMicrosoftSignInLog); }

}  // namespace fernwick::accounts::microsoft
