#pragma once

#include <string>
#include <string_view>

namespace fernwick::nbt {

/// Java's modified UTF-8, as NBT strings are stored: U+0000 as the two bytes C0 80 and
/// characters beyond U+FFFF as two three-byte surrogate halves.

/// UTF-8 from modified UTF-8; nothing when the bytes are malformed (as Java's reader refuses
/// them). A lone surrogate half also counts as malformed: it has no UTF-8 form.
bool decode_modified_utf8(std::string_view bytes, std::string& out);

/// Modified UTF-8 from UTF-8; false when `text` is not valid UTF-8.
bool encode_modified_utf8(std::string_view text, std::string& out);

}  // namespace fernwick::nbt
