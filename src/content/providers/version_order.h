#pragma once

#include <string_view>

namespace fernwick::content::providers {

/// Whether a version published at `candidate` is newer than one published at `installed`: both
/// ISO 8601 instants in UTC as the services write them ("2024-06-17T06:00:13.853652Z"), compared
/// to the second and then by their fractions. False when either is empty.
bool published_after(std::string_view candidate, std::string_view installed);

}  // namespace fernwick::content::providers
