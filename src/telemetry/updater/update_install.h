#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "telemetry/updater/update_check.h"

namespace fernwick::telemetry::updater {

/// The offered file, read into memory with a progress call per piece; stops past the size
/// limit and when nothing arrives for the stall limit. Throws UpdaterError with the reason.
boost::asio::awaitable<std::string> download_update(const UpdateOffer& offer,
                                                    const UpdaterConfig& config);

/// Whether `bytes` are an AppImage (an ELF program with the AppImage type-2 mark).
bool is_appimage(std::string_view bytes);

/// Verifies `bytes` against the offer's signature and the configured key, and that the
/// signature's trusted comment names the offered version, newer than the running one; then puts
/// them in place of `target` (mode 0755, flushed, renamed over it). Nothing is written unless
/// all of this holds. Throws UpdaterError with the reason.
void install_update(std::string_view bytes, const UpdateOffer& offer, const UpdaterConfig& config,
                    const std::filesystem::path& target);

/// The whole command: check again, make sure there is a place and a key, download, verify,
/// install; throws UpdaterError with "update
/// check failed: {}", "no update is available any more" or "update install failed: {}".
boost::asio::awaitable<void> download_and_install(const UpdaterConfig& config);

}  // namespace fernwick::telemetry::updater
