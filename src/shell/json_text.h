#pragma once

#include <string>
#include <string_view>

namespace fernwick::shell {

/// `text` as a JSON string literal, quotes included. Bytes that are not UTF-8 are replaced.
std::string json_quote(std::string_view text);

}  // namespace fernwick::shell
