#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernwick::telemetry::presence {

/// The key of the status shown right after connecting, and of the button label.
inline constexpr std::string_view kHomeKey = "discord.status.home";
inline constexpr std::string_view kButtonKey = "discord.button.download";

/// The language code of the presence texts: the language setting up to its first "-", letter
/// case unchanged ("en-US" gives "en", "EN-us" gives "EN").
std::string discord_language(std::string_view language_setting);

/// The text of `key` in language `code`, else in Russian, else none.
std::optional<std::string_view> discord_text(std::string_view code, std::string_view key);

/// The text of `key` for `code`, or the key itself when the table has none.
std::string text_or_key(std::string_view code, std::string_view key);

}  // namespace fernwick::telemetry::presence
