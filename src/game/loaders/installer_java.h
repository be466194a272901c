#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "game/install/client_downloader_error.h"
#include "net/download/progress_reporter.h"

// The Java that runs a loader's installer tools and the runtime a launch installs, with the
// machine's own Java standing in where no runtime is published for this machine.
namespace fernwick::game::loaders {

/// The runtime component the Forge installer's tools run on.
inline constexpr std::string_view kInstallerRuntime = "java-runtime-gamma";

/// Installs the runtime `component` (the first published build of `version_hint`'s major
/// version; any build for an empty hint) below `game_dir` unless it is in place, and gives its
/// Java executable. Where nothing of that major version is published for this machine, the
/// machine's own Java (java::default_java_executable) stands in when it is of that major version
/// (or newer, for 16 and later; any that starts for an empty hint), and the log names it; otherwise
/// the install fails naming both. So too where the runtime list cannot be had and the component
/// has no runtime folder: the machine's Java stands in under the same check, with a warning that
/// names the failed request, or the install fails saying that the runtime needs the network. Any
/// other failure of the runtime install fails; a tripped `cancel` stops its downloads.
boost::asio::awaitable<std::expected<std::string, install::ClientDownloaderError>>
ensure_runtime_java(std::string component, std::string version_hint, std::filesystem::path game_dir,
                    net::download::SharedReporter reporter,
                    std::optional<cancellation::CancelToken> cancel = std::nullopt);

}  // namespace fernwick::game::loaders
