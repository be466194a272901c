#pragma once

#include <string_view>

#include "content/providers/modification_provider.h"

namespace fernwick::content::search {

/// The shared provider of a source text: exactly "modrinth" or "curseforge". Throws
/// ProviderError "Unknown source: {}" for any other text.
const providers::ModificationProvider& provider_for_source(std::string_view source);

}  // namespace fernwick::content::search
