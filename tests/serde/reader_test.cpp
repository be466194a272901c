/*
 * Exercises the JSON reader on text: the wording and position of its errors, the nesting limit,
 * the range of numbers, escapes and the scan of long strings. Reading as a string, bool, double or
 * map adds the checks of the target type to those of the syntax. Failures go through read_error,
 * which turns a thrown Error into its text, so wording and position are compared as one string.
 * Columns count bytes, not characters.
 */
#include "serde/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serde/json.h"
#include "serde/std_codecs.h"
#include "support/read_error.h"

namespace fernwick::serde {
namespace {

using test::read_error;

// An input with the exact error text it must give, used below for type and range errors too. The
// views own nothing, so a string they point into has to outlive the table.
struct SyntaxCase {
  std::string_view input;
  std::string_view expected;
};

// Every message of malformed JSON text, each with the position where reading stopped. Read as
// a generic value, so that only the syntax decides.
TEST(Reader, SyntaxErrorsCarryTheirPosition) {
  // One bracket more than the limit of 128, so the error comes at the 129th bracket and not at the
  // end of the input.
  const std::string deep_arrays(129, '[');
  const SyntaxCase cases[] = {
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"nulx", "expected ident at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"[}", "expected value at line 1 column 2"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12G4")", "invalid escape at line 1 column 7"},
      {"01", "invalid number at line 1 column 2"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xe2\x82\"", "invalid unicode code point at line 1 column 4"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{}\n\n  x", "trailing characters at line 3 column 3"},
      {R"("\ud800x")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {deep_arrays, "recursion limit exceeded at line 1 column 129"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<Value>(c.input), c.expected) << c.input;
  }
}

TEST(Reader, NestingUpToTheLimitReads) {
  // Exactly 128 levels, the deepest nesting that still reads.
  const std::string depth_128 = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(read_error<Value>(depth_128), "no error");
  std::string nested;
  // Each round adds five bytes, so 128 objects fill 640 columns and the brace of the 129th stands
  // at 641.
  for (int i = 0; i < 129; ++i) nested += R"({"a":)";
  EXPECT_EQ(read_error<Value>(nested), "recursion limit exceeded at line 1 column 641");
}

// A number too small for a double reads as zero; only one too large is out of range.
TEST(Reader, NumbersBeyondTheRangeOfADouble) {
  // Equals 1e-391: the first nonzero digit is in decimal place 401 and the exponent moves it back
  // by ten. The exponent alone therefore does not tell whether a number is too small.
  const std::string tiny_fraction = "0." + std::string(400, '0') + "1e10";
  for (const std::string& tiny :
       {std::string("1e-400"), std::string("0.001e-322"), tiny_fraction}) {
    EXPECT_EQ(from_json<double>(tiny), 0.0) << tiny;
    // A parsed value keeps the number as written, even where a double would turn it into zero.
    EXPECT_EQ(to_json(parse_value(tiny)), tiny);
  }
  // Negative zero equals 0.0, so a comparison would miss a lost sign; signbit sees it.
  EXPECT_TRUE(std::signbit(from_json<double>("-1e-400")));
  // The digits count along with the exponent: 0.5e309 is 5e308 and -123e307 is -1.23e309, both
  // beyond the largest double of about 1.8e308. The last case has a leading zero in its exponent,
  // which is valid JSON.
  const SyntaxCase too_large[] = {
      {"0.5e309", "number out of range at line 1 column 7"},
      {"-123e307", "number out of range at line 1 column 8"},
      {"1E+0400", "number out of range at line 1 column 7"},
  };
  for (const auto& c : too_large) EXPECT_EQ(read_error<double>(c.input), c.expected) << c.input;
}

TEST(Reader, StringEscapesResolve) {
  // The last two escapes are a surrogate pair and must join into one character, U+1F600, which
  // takes four bytes in UTF-8.
  EXPECT_EQ(from_json<std::string>(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")"),
            "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(from_json<std::string>("\"\xd0\xbf\xd1\x80\xd0\xb8\""), "\xd0\xbf\xd1\x80\xd0\xb8");
  // The expected string is built by length, because a literal "\0" would convert to an empty
  // string.
  EXPECT_EQ(from_json<std::string>(R"("\u0000")"), std::string(1, '\0'));
}

TEST(Reader, ScalarTypeErrorsNameWhatWasFound) {
  // A scalar is read before its type is refused, so the column is its last byte. A list or map is
  // refused before its bracket is consumed, hence column 0 for "[1]" and 1 for " {}". A number
  // with a fraction or exponent is shown by its value, so 2.50 appears as 2.5.
  const SyntaxCase cases[] = {
      {"null", "invalid type: null, expected a string at line 1 column 4"},
      {"true", "invalid type: boolean `true`, expected a string at line 1 column 4"},
      {"-12", "invalid type: integer `-12`, expected a string at line 1 column 3"},
      {"2.50", "invalid type: floating point `2.5`, expected a string at line 1 column 4"},
      {"1e20", "invalid type: floating point `1e20`, expected a string at line 1 column 4"},
      {"[1]", "invalid type: sequence, expected a string at line 1 column 0"},
      {" {}", "invalid type: map, expected a string at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<std::string>(c.input), c.expected) << c.input;
  EXPECT_EQ(read_error<bool>(R"("yes")"),
            "invalid type: string \"yes\", expected a boolean at line 1 column 5");
  EXPECT_EQ(read_error<std::string>(R"(["a\"b\n"])"),
            "invalid type: sequence, expected a string at line 1 column 0");
  // The string is unescaped on reading and escaped again for the message, so a quote or line feed
  // in it cannot break up the error text.
  EXPECT_EQ(read_error<bool>(R"("a\"b\n")"),
            "invalid type: string \"a\\\"b\\n\", expected a boolean at line 1 column 8");
}

// Strings are scanned 16 bytes at a time where that many remain; every byte that needs
// attention must be found wherever it falls in a chunk, in values and in keys.
TEST(Reader, SpecialBytesAnywhereInALongString) {
  struct Special {
    std::string_view text;  // as written in the JSON string
    std::string_view read;  // what it reads as
  };
  // Escapes come first, then raw characters of two, three and four bytes. The last entry, 0x7f, is
  // allowed unescaped since the control characters JSON forbids end at 0x1f.
  const Special specials[] = {
      {"\\n", "\n"},
      {"\\\"", "\""},
      {"\\\\", "\\"},
      {"\\u00e9", "\xc3\xa9"},
      {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"\xe2\x82\xac", "\xe2\x82\xac"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"\x7f", "\x7f"},
  };
  // There are always 40 filler bytes, split around the special text. Moving the split from 0 to 39
  // puts the special text at each offset of the first two 16-byte chunks and on into the third.
  for (size_t at = 0; at < 40; ++at) {
    const std::string before(at, 'a');
    const std::string after(40 - at, 'b');
    for (const auto& special : specials) {
      const std::string text = before + std::string(special.text) + after;
      const std::string read = before + std::string(special.read) + after;
      const auto label = testing::Message() << "at " << at << ": " << text;
      // The second element has an escape of its own, so anything left over from the first string
      // would show in it.
      EXPECT_EQ(from_json<std::vector<std::string>>("[\"" + text + "\", \"c\\td\"]"),
                (std::vector<std::string>{read, "c\td"}))
          << label;
      // The key is read while the value's escapes reuse the reader's buffer.
      const auto map = from_json<std::map<std::string, std::string>>(
          "{\"" + text + "\": \"v\\u0041\", \"" + before + "\": \"" + text + "\"}");
      EXPECT_EQ(map, (std::map<std::string, std::string>{{read, "vA"}, {before, read}})) << label;
    }
    // The opening quote is column 1 and the filler takes the next `at` columns, so the bad byte
    // stands at at + 2.
    const std::string column = std::to_string(at + 2);
    EXPECT_EQ(read_error<std::string>("\"" + before + "\x01" + after + "\""),
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                  column)
        << at;
    // The highest control character, to hold the upper edge of the forbidden range.
    EXPECT_EQ(read_error<std::string>("\"" + before + "\x1f" + after + "\""),
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                  column)
        << at;
    // The backslash is at at + 2, and the error points at the letter after it.
    EXPECT_EQ(read_error<std::string>("\"" + before + "\\x" + after + "\""),
              "invalid escape at line 1 column " + std::to_string(at + 3))
        << at;
    // The column is the closing quote wherever the bad byte falls: one quote, 40 filler bytes, the
    // bad byte and the last quote make 43.
    EXPECT_EQ(read_error<std::string>("\"" + before + "\xff" + after + "\""),
              "invalid unicode code point at line 1 column 43")
        << at;
    // Here 0xc3 opens a two-byte character, but the next byte is a plain 'b' and cannot complete
    // it.
    EXPECT_EQ(read_error<std::string>("\"" + before + "\xc3" + after + "\""),
              "invalid unicode code point at line 1 column 43")
        << at;
    // The closing quote at every place, with more text after it.
    EXPECT_EQ(from_json<std::vector<std::string>>("[\"" + before + "\",\"" + after + "\"]"),
              (std::vector<std::string>{before, after}))
        << at;
  }
}

// Every cut of a document fails at the cut, reading no byte past it: each cut is copied into
// a buffer of exactly its size.
TEST(Reader, EveryCutOfADocumentFailsAtTheCut) {
  // In the raw literals \n is a backslash and a letter, not a line feed. The document is thus a
  // single line, and the column of a cut equals its length in bytes.
  const std::string document =
      R"({"name": "a long name past sixteen bytes", "esc\u00e9": "x\"y\\z\n)"
      "\xc3\xa9\xe2\x82\xac"
      R"(", "list": [1, -2.5e+3, true, false, null, {"k": []}], "n": 0})";
  using Entries = std::map<std::string, Value>;
  // The whole document must read as both types, or the failures below would not be due to the
  // cuts.
  EXPECT_EQ(read_error<Value>(document), "no error");
  EXPECT_EQ(read_error<Entries>(document), "no error");
  for (size_t length = 0; length < document.size(); ++length) {
    // A view into the document itself would have readable bytes after the cut, which would hide a
    // read past the end. In a block of its own size a memory checker can catch it. Length 0 still
    // gets one byte, but the view over it is empty.
    const auto cut = std::make_unique<char[]>(length == 0 ? 1 : length);
    std::copy_n(document.data(), length, cut.get());
    const std::string_view text(cut.get(), length);
    const std::string at_the_cut = " at line 1 column " + std::to_string(length);
    for (const std::string& error :
         {read_error<Value>(text), read_error<Entries>(text)}) {
      // A cut may fall inside an escape, a keyword, a number or a multi-byte character, and each
      // must still be reported as an early end rather than as bad syntax.
      EXPECT_TRUE(error.starts_with("EOF while parsing") && error.ends_with(at_the_cut))
          << length << ": " << error;
    }
  }
}

}  // namespace
}  // namespace fernwick::serde
