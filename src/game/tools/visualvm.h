#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "game/tools/pinned_file.h"

namespace fernwick::game::tools {

/// The VisualVM release a profiled launch opens, and its archive's top folder.
inline constexpr const char* kVisualVmVersion = "2.2.1";
inline constexpr const char* kVisualVmName = "visualvm_221";

/// Where VisualVM comes from and the tools folder it is kept in.
struct VisualVmSource {
  PinnedFile archive;
  std::filesystem::path tools_dir;
};

/// The VisualVM program below `tools_dir`.
std::filesystem::path visualvm_executable(const std::filesystem::path& tools_dir);

/// The VisualVM program, installed when it is missing or its kept archive is not the pinned
/// file: the archive is downloaded, checked against its pin, kept beside the program and
/// extracted through the archive layer into a temporary folder that is renamed into place, so a
/// failed step leaves the earlier state. The failure text names the step.
boost::asio::awaitable<std::expected<std::filesystem::path, std::string>> ensure_visualvm(
    VisualVmSource source);

/// Opens VisualVM on the game process `pid` ("--openpid"); it keeps running after the game.
std::expected<void, std::string> launch_visualvm(const std::filesystem::path& executable, int pid);

}  // namespace fernwick::game::tools
