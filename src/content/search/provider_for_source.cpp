/*
 * Maps a source text to one of two providers that live as long as the process, so the returned
 * reference stays valid between calls.
 */
#include "content/search/provider_for_source.h"

#include <fmt/format.h>

#include "content/providers/curseforge/curseforge_provider.h"
#include "content/providers/modrinth/modrinth_provider.h"
#include "content/providers/provider_error.h"

namespace fernwick::content::search {

const providers::ModificationProvider& provider_for_source(std::string_view source) {
  // Both are built on the first call, whichever source it names.
  static const providers::modrinth::ModrinthProvider modrinth;
  static const providers::curseforge::CurseForgeProvider curseforge;
  if (source == modrinth.name()) return modrinth;
  if (source == curseforge.name()) return curseforge;
  throw providers::ProviderError(fmt::format("Unknown source: {}", source));
}

}  // namespace fernwick::content::search
