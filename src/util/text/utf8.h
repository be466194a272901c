#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::util::text {

/// Turns raw bytes into UTF-8 text: each maximal ill-formed subsequence becomes one U+FFFD, so
/// text read from a socket or a file name can always be shown and compared.
std::string utf8_lossy(std::string_view bytes);

/// Turns UTF-16 bytes (little- or big-endian, no byte-order mark) into UTF-8 text: an unpaired
/// surrogate and a lone last byte each become U+FFFD.
std::string utf16_lossy(std::string_view bytes, bool big_endian);

/// Appends the UTF-8 form of the code point `c` (at most U+10FFFF; surrogates are the
/// caller's to refuse).
void append_utf8(std::string& out, char32_t c);

/// Appends UTF-16 code units as UTF-8, a surrogate pair as its one character and an unpaired
/// surrogate as U+FFFD (escapes such as \uD83D\uDE00 that spell text in code units).
void append_utf16(std::string& out, std::u16string_view units);

/// The text after a leading UTF-8 byte-order mark (EF BB BF), which editors on Windows write
/// and which the game, its loaders and other launchers skip; any other text as it is.
std::string_view without_utf8_bom(std::string_view text);

/// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

/// How many bytes at the end begin a well-formed sequence that the bytes after them would
/// finish (0 to 3): where text cut into pieces can end a piece without splitting a character.
/// Bytes that no continuation can make well-formed count as finished.
std::size_t unfinished_utf8_tail(std::string_view bytes);

/// Decodes the code point at `pos` of well-formed UTF-8 and advances `pos` past it; nothing when
/// the bytes there are not a well-formed sequence (pos is then left unchanged).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);

/// The Unicode White_Space property (the 25 code points of PropList.txt).
bool is_unicode_whitespace(char32_t c);

/// The text without leading and trailing Unicode white space.
std::string_view trim_unicode_whitespace(std::string_view text);

/// The pieces of the text between runs of Unicode white space; empty pieces are skipped.
std::vector<std::string_view> split_unicode_whitespace(std::string_view text);

/// The white space of the C locale: space, tab, line feed, vertical tab, form feed, return.
inline constexpr std::string_view kAsciiWhitespace = " \t\n\v\f\r";

/// The text without the leading and trailing bytes that `blanks` holds; empty when every byte
/// is one of them.
std::string_view trim_any_of(std::string_view text, std::string_view blanks);

/// Lower-cases the ASCII letters only; other bytes stay as they are.
std::string ascii_lower(std::string_view text);

/// Compares two texts ignoring the case of ASCII letters.
bool equals_ascii_ci(std::string_view a, std::string_view b);

}  // namespace fernwick::util::text
