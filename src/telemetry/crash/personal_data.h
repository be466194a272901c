#pragma once

#include <string>
#include <string_view>

namespace fernwick::telemetry::crash {

/// What identifies the user on this machine.
struct PersonalData {
  std::string home;       ///< the home folder, e.g. "/home/alice"
  std::string user_name;  ///< the login name, e.g. "alice"

  /// From the process environment (HOME, USER or LOGNAME).
  static PersonalData of_this_user();
};

/// `text` fit to leave the machine: the home folder becomes "~", the user name "[user]",
/// e-mail addresses "[email]", the values of tokens, keys, passwords and other secrets
/// (`Bearer …`, `token=…`, `"password": "…"`, web tokens, credentials in URLs) "[redacted]".
/// Texts longer than kMaxReportText are cut there.
std::string scrub_personal_data(std::string_view text, const PersonalData& personal);

inline constexpr std::size_t kMaxReportText = 8192;

}  // namespace fernwick::telemetry::crash
