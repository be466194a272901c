#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/java/runtime_plan.h"

namespace fernwick::game::java {

/// Creates the plan's directories, the folders of its files and the root before the files
/// arrive. Every symbolic link below the root is removed first: links are made last, so that
/// nothing is ever written through one. Blocking.
std::expected<void, std::string> create_runtime_directories(const std::filesystem::path& root,
                                                            const RuntimePlan& plan);

/// Once every file is in place: marks the executables executable and makes the links (an
/// existing link or file at a link's path is replaced; a directory there is a failure). Each
/// link is then followed through the finished tree; one that ends outside the root fails the
/// step, and a failed step takes away the links it made. Blocking.
std::expected<void, std::string> finish_runtime_files(const std::filesystem::path& root,
                                                      const RuntimePlan& plan);

/// The file whose presence says that a runtime component was installed whole.
std::filesystem::path runtime_marker_path(const std::filesystem::path& game_dir,
                                          std::string_view component);

/// Whether the component's runtime was installed whole (its marker exists).
bool runtime_installed(const std::filesystem::path& game_dir, std::string_view component);

/// Writes the marker, naming the build's manifest digest, after the last file was verified.
std::expected<void, std::string> write_runtime_marker(const std::filesystem::path& game_dir,
                                                      std::string_view component,
                                                      std::string_view manifest_sha1);

}  // namespace fernwick::game::java
