#pragma once

#include <filesystem>
#include <string>

#include "support/fakes/version_server.h"

namespace fernwick::test {

/// The version whose client jar is the fake game.
inline constexpr const char* kFakeGameVersion = "fake-1";

/// A second version of the fake game whose file has an `arguments` block (with a conditional
/// window-size pair) instead of `minecraftArguments`.
inline constexpr const char* kModernFakeGameVersion = "fake-modern";

/// Makes `versions` serve `kFakeGameVersion` as the only entry (and the latest) of the game list:
/// its version file, an empty asset index and the fake game's `jar` as the client, under the
/// paths the real services use. With `with_modern`, the list also holds kModernFakeGameVersion.
void serve_fake_game_version(FakeVersionServer& versions, const std::filesystem::path& jar,
                             bool with_modern = false);

/// The host map that leads the game's fixed addresses (metadata, client, libraries, assets and our
/// own API) to `base`.
std::string fake_game_host_map(const std::string& base);

}  // namespace fernwick::test
