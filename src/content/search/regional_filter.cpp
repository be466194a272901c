/*
 * Decides whether a text touches a filtered topic, and drops the search hits that do. A text is
 * tried three ways, each catching another spelling: phrases in the lowercased text, tokens in each
 * word without its vowels, and tokens in the text stripped to its letters. A hit goes if its name,
 * slug, description or a category name matches. The keyword tests don't look at the region, so the
 * caller decides when they apply.
 */
#include "content/search/regional_filter.h"

#include <algorithm>
#include <array>
#include <string>

#include "util/text/unicode_case.h"
#include "util/text/utf8.h"

namespace fernwick::content::search {
namespace {

// Compared with lowercased text, so an entry holding a capital would never match.
constexpr std::array<std::string_view, 5> kPhrases = {
    "transgender",
    "\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD1\x81\xD0\xB3\xD0\xB5\xD0\xBD\xD0\xB4\xD0\xB5\xD1\x80",
    "gay pride", "\xD0\xB3\xD0\xB5\xD0\xB9-\xD0\xBF\xD0\xB0\xD1\x80\xD0\xB0\xD0\xB4",
    "\xD0\xB3\xD0\xB5\xD0\xB9 \xD0\xBF\xD0\xB0\xD1\x80\xD0\xB0\xD0\xB4"};
// "lgbt" and "лгбт": they hold no vowel, so stripping vowels leaves them as they are.
constexpr std::array<std::string_view, 2> kTokens = {"lgbt", "\xD0\xBB\xD0\xB3\xD0\xB1\xD1\x82"};

// Knows lower case only, so text is lowercased before it gets here.
bool is_vowel(char32_t c) {
  switch (c) {
    case U'a':
    case U'e':
    case U'i':
    case U'o':
    case U'u':
    case U'y':
    case U'\u0430':
    case U'\u0435':
    case U'\u0451':
    case U'\u0438':
    case U'\u043E':
    case U'\u0443':
    case U'\u044B':
    case U'\u044D':
    case U'\u044E':
    case U'\u044F': return true;
    default: return false;
  }
}

bool holds_token(std::string_view text) {
  return std::any_of(kTokens.begin(), kTokens.end(),
                     [&](std::string_view token) { return text.find(token) != text.npos; });
}

// The code points of a text, ill-formed bytes as U+FFFD.
std::u32string code_points(std::string_view text) {
  const std::string valid = util::text::utf8_lossy(text);
  std::u32string points;
  for (std::size_t pos = 0; pos < valid.size();) {
    const auto c = util::text::next_code_point(valid, pos);
    if (!c) break;
    points.push_back(*c);
  }
  return points;
}

std::string utf8_of(const std::u32string& points) {
  std::string out;
  for (const char32_t c : points) util::text::append_utf8(out, c);
  return out;
}

// "LaGiBoT" is lowercased, loses a, i and o, and matches as "lgbt". The token may sit anywhere
// within the word.
bool word_matches(const std::u32string& word) {
  std::string consonants;
  for (const char32_t c : code_points(util::text::unicode_lower(utf8_of(word)))) {
    if (!is_vowel(c)) util::text::append_utf8(consonants, c);
  }
  return holds_token(consonants);
}

// Any code point that is not a letter ends a word, so "lag bit" is tried as "lg" and "bt" and does
// not match.
bool some_word_matches(std::string_view text) {
  std::u32string word;
  for (const char32_t c : code_points(text)) {
    if (util::text::is_unicode_alphabetic(c)) {
      word.push_back(c);
      continue;
    }
    if (!word.empty() && word_matches(word)) return true;
    word.clear();
  }
  // The last word has no separator after it to trigger the test in the loop.
  return !word.empty() && word_matches(word);
}

// Joins letters across separators: "l.g-b t" becomes "lgbt". Vowels stay, or unrelated
// neighbouring words would run together into a token.
bool letters_match(const std::string& lower) {
  std::string letters;
  for (const char32_t c : code_points(lower)) {
    if (util::text::is_unicode_alphabetic(c)) util::text::append_utf8(letters, c);
  }
  return holds_token(letters);
}

bool hit_matches(const providers::ModificationHit& hit) {
  if (matches_restricted_keywords(hit.name) || matches_restricted_keywords(hit.slug) ||
      matches_restricted_keywords(hit.description)) {
    return true;
  }
  return std::any_of(hit.categories.begin(), hit.categories.end(), [](const auto& category) {
    return matches_restricted_keywords(category.name);
  });
}

}  // namespace

// The size test keeps both indexes valid; setting bit 0x20 folds ASCII case, turning 'R' (0x52)
// into 'r' (0x72).
bool is_restricted_country(std::string_view country) {
  return country.size() == 2 && (country[0] | 0x20) == 'r' && (country[1] | 0x20) == 'u';
}

bool matches_restricted_keywords(std::string_view text) {
  const std::string lower = util::text::unicode_lower(text);
  for (const std::string_view phrase : kPhrases) {
    if (lower.find(phrase) != std::string::npos) return true;
  }
  return some_word_matches(text) || letters_match(lower);
}

// Keeps the order of the remaining hits. The count returned lets the caller lower its total.
std::size_t drop_restricted_hits(std::vector<providers::ModificationHit>& hits) {
  const auto before = hits.size();
  std::erase_if(hits, hit_matches);
  return before - hits.size();
}

}  // namespace fernwick::content::search
