#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/fakes/version_server.h"

namespace fernwick::test {

/// The version whose client jar is the fake game.
inline constexpr const char* kFakeGameVersion = "fake-1";

/// A second version of the fake game whose file has an `arguments` block (with a conditional
/// window-size pair) instead of `minecraftArguments`.
inline constexpr const char* kModernFakeGameVersion = "fake-modern";

/// The path of the published index of Java runtimes; the fake index publishes no runtime for
/// this machine, so a launch without a Java path runs the machine's own Java.
inline constexpr const char* kRuntimeIndexPath =
    "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";

/// Makes `versions` serve `kFakeGameVersion` as the only entry (and the latest) of the game list:
/// its version file (asking for Java 17, java-runtime-gamma), an empty asset index and the fake
/// game's `jar` as the client, under the paths the real services use; and an index of Java
/// runtimes without one for this machine, so the machine's JDK stands in.
/// With `with_modern`, the list also holds kModernFakeGameVersion.
void serve_fake_game_version(FakeVersionServer& versions, const std::filesystem::path& jar,
                             bool with_modern = false);

/// serve_fake_game_version() with an asset index of these objects (their bytes), each served
/// where the asset host keeps it.
void serve_fake_game_version_with_assets(FakeVersionServer& versions,
                                         const std::filesystem::path& jar,
                                         const std::vector<std::string>& objects);

/// The same for several game versions (the first is the latest), all with the fake game's jar
/// as their client.
void serve_fake_game_versions(FakeVersionServer& versions, const std::filesystem::path& jar,
                              const std::vector<std::string>& ids);

/// The host map that leads the game's fixed addresses (metadata, client, libraries, assets, Java
/// runtimes and our own API) to `base`.
std::string fake_game_host_map(const std::string& base);

}  // namespace fernwick::test
