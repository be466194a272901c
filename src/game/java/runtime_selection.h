#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/java/runtime_error.h"
#include "game/java/runtime_records.h"

namespace fernwick::game::java {

/// The key of this platform in the runtime index ("linux").
std::string_view runtime_platform_key();

/// The major Java version a build name stands for: "17.0.8" → 17, "8u202" → 8, "1.8.0_51" → 8,
/// "21" → 21; nothing when the name does not start with digits.
std::optional<std::uint32_t> runtime_major_version(std::string_view name);

/// The builds the index publishes for `platform_key` and `component`, in document order; empty
/// when either is missing.
std::vector<JavaRuntimeData> runtime_builds(const JavaRuntimeIndex& index,
                                            std::string_view platform_key,
                                            std::string_view component);

/// The build to install for a version hint (a major version in decimal, as a version file's
/// javaVersion gives it): the first build of that major version; the first build when the hint
/// is empty. No build, or none of the hinted major version, is JavaRuntimeUnavailable: another
/// Java than the game asks for is never taken silently.
std::expected<JavaRuntimeData, JavaRuntimeError> choose_runtime_build(
    std::span<const JavaRuntimeData> builds, std::string_view version_hint);

/// Whether a fetched manifest document is the one the index names: its size and SHA-1 must be
/// the published ones. Fails with UnknownError naming the address.
std::expected<void, JavaRuntimeError> check_manifest_document(std::string_view body,
                                                              const JavaManifest& published);

}  // namespace fernwick::game::java
