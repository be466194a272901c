#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fernwick::game::launch {

/// Splits a user's argument text like a POSIX shell without expansions: blanks separate words,
/// single and double quotes group, a backslash escapes, `#` at the start of a word begins a
/// comment. Fails (with the text "unclosed quote") when a quote is left open.
std::expected<std::vector<std::string>, std::string> split_arguments(std::string_view text);

/// Whether a piece of a command line is an option: it begins with "--" and is longer.
bool is_option(std::string_view text);

/// Removes an earlier occurrence of `argument` from `list` so a repeated option replaces it:
/// for an option ("--x") the entry and its value (the next entry, unless that is an option too)
/// go; a plain value is only looked for. Answers whether an equal entry was found.
bool remove_argument(std::vector<std::string>& list, std::string_view argument);

/// The leading ASCII digits of `text` and the rest; fails when `text` does not begin with one.
std::expected<std::pair<std::string_view, std::string_view>, std::string> split_leading_digits(
    std::string_view text);

}  // namespace fernwick::game::launch
