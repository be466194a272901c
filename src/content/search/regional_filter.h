#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "content/providers/provider_records.h"

namespace fernwick::content::search {

/// Whether the IP country is the one region whose users do not see the filtered topics: "ru"
/// in any ASCII letter case.
bool is_restricted_country(std::string_view country);

/// Whether a text touches a filtered topic: a listed phrase in the lower-cased text; a listed
/// token in one of its words (split at every character that is not alphabetic) once the word
/// is lower-cased and its vowels are gone; or a listed token in its letters alone, lower-cased.
/// The empty text never matches.
bool matches_restricted_keywords(std::string_view text);

/// Removes the hits whose name, slug, description or one of whose category names matches,
/// keeping the others in order; answers how many went.
std::size_t drop_restricted_hits(std::vector<providers::ModificationHit>& hits);

}  // namespace fernwick::content::search
