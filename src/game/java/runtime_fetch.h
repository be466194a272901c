#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "game/java/runtime_error.h"
#include "game/java/runtime_records.h"

namespace fernwick::game::java {

/// The published index of Java runtimes (the host map may send it elsewhere).
inline constexpr std::string_view kRuntimeIndexUrl =
    "https://launchermeta.mojang.com/v1/products/java-runtime/"
    "2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";

/// The builds the index publishes for this platform and `component`, in document order (empty
/// when it publishes none). A failed request ("Java runtime list", sent at most twice, a second
/// apart) is RuntimeListUnreachable with the request's text.
boost::asio::awaitable<std::expected<std::vector<JavaRuntimeData>, JavaRuntimeError>>
fetch_java_runtime_index(std::string component);

/// The manifest of `build` ("Java runtime manifest", at most twice, a second apart), checked
/// against the size and SHA-1 the index gives for it. Any failure is UnknownError.
boost::asio::awaitable<std::expected<JavaRuntimeManifest, JavaRuntimeError>>
fetch_java_runtime_manifest(JavaRuntimeData build);

}  // namespace fernwick::game::java
