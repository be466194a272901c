#pragma once

namespace fernwick::serde {

/// Lower-case hexadecimal digits by value.
inline constexpr char kHex[] = "0123456789abcdef";

}  // namespace fernwick::serde
