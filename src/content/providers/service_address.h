#pragma once

#include <string>
#include <string_view>

namespace fernwick::content::providers {

/// The text when it is an absolute URL; otherwise throws ProviderError "Invalid URL: {reason}"
/// ("relative URL without a base" for a text without a scheme, "empty host" for an http or
/// https URL without a host).
std::string absolute_url(std::string text);

/// An id from the page or a service written as one path segment: every byte but the unreserved
/// ones percent-encoded, and a segment of dots written as %2E, so "../search" or "a?b" cannot
/// change which path is asked for.
std::string path_segment(std::string_view id);

/// The text as a JSON string, quotes and escapes included, for values that go inside JSON
/// written by hand (search facets, filter arrays).
std::string json_string(std::string_view text);

}  // namespace fernwick::content::providers
