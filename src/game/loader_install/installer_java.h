#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "game/install/client_downloader_error.h"
#include "net/download/progress_reporter.h"

// The Java that runs a loader's installer tools, and the Java the launcher falls back to where
// no runtime is published for this machine.
namespace fernwick::game::loader_install {

/// The runtime component the Forge installer's tools run on.
inline constexpr std::string_view kInstallerRuntime = "java-runtime-gamma";

/// The machine's own Java: JAVA_HOME/bin/java when it is there, else `java` from PATH.
std::string default_java_executable();

/// Installs the runtime `component` (the first published build of `version_hint`'s major
/// version; any build for an empty hint) below `game_dir` unless it is in place, and gives its
/// Java executable. Where nothing of that major version is published for this machine, the
/// machine's own Java (default_java_executable) stands in when it is of that major version (or
/// newer, for 16 and later; any that starts for an empty hint), and the log names it; otherwise
/// the install fails naming both. Any other failure of the runtime install fails.
boost::asio::awaitable<std::expected<std::string, install::ClientDownloaderError>>
ensure_runtime_java(std::string component, std::string version_hint, std::filesystem::path game_dir,
                    net::download::SharedReporter reporter);

}  // namespace fernwick::game::loader_install
