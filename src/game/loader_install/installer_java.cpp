/*
 * Finds a Java executable for installer tools, as a path or as a bare command name. A runtime
 * install is tried first, and the machine's Java is used only when that install reports that no
 * runtime is available. Other errors are translated into the downloader's error type with their
 * text kept.
 */
#include "game/loader_install/installer_java.h"

#include <cstdlib>
#include <utility>

#include "core/log.h"
#include "game/java/runtime_install.h"
#include "game/java/runtime_layout.h"

namespace fernwick::game::loader_install {

namespace fs = std::filesystem;
using install::ClientDownloaderError;

std::string default_java_executable() {
  // An empty JAVA_HOME is treated like an unset one.
  if (const char* home = std::getenv("JAVA_HOME"); home != nullptr && *home != '\0') {
    const fs::path java = fs::path(home) / "bin" / "java";
    if (std::error_code error; fs::is_regular_file(java, error)) return java.string();
  }
  return "java";
}

boost::asio::awaitable<std::expected<std::string, ClientDownloaderError>> ensure_runtime_java(
    std::string component, std::string version_hint, fs::path game_dir,
    net::download::SharedReporter reporter) {
  // The component is not moved, because the path lookup and the log line below still need it; the
  // hint and the reporter are given away.
  auto install =
      java::install_java_runtime(component, std::move(version_hint), game_dir, std::move(reporter));
  auto installed = co_await std::move(install);
  if (installed) co_return java::runtime_java_path(game_dir, component).string();
  using Kind = java::JavaRuntimeError::Kind;
  const auto& error = installed.error();
  if (error.kind() == Kind::JavaRuntimeUnavailable) {
    std::string fallback = default_java_executable();
    log::logger("game::downloader::client_downloader")
        .info("No {} runtime is published for this platform, using {}", component, fallback);
    co_return fallback;
  }
  // IO and download failures keep their kind so callers can tell them apart; the rest become
  // UnknownError.
  const auto kind = error.kind() == Kind::IO         ? ClientDownloaderError::Kind::IO
                    : error.kind() == Kind::Download ? ClientDownloaderError::Kind::Download
                                                     : ClientDownloaderError::Kind::UnknownError;
  co_return std::unexpected(ClientDownloaderError(kind, error.what()));
}

}  // namespace fernwick::game::loader_install
