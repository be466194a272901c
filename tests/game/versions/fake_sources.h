#pragma once

#include "game/versions/version_sources.h"
#include "support/fakes/version_server.h"

namespace fernwick::game::versions {

/// The small source documents of these tests.
inline constexpr const char* kSourcesFolder = FERNWICK_TEST_DATA "/data/sources";

/// Every source on the fake server.
inline VersionSources sources_of(const test::FakeVersionServer& server) {
  const std::string base = server.base();
  return version_sources(base, base, base, base, base);
}

}  // namespace fernwick::game::versions
