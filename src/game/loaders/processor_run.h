#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/loaders/install_profile.h"
#include "platform/process.h"

// Runs one processor of a Forge or NeoForge installer with the installation's Java and checks
// that it produced the files its profile promises, with the SHA-1s it names.
namespace fernwick::game::loaders {

/// How a processor run ended.
struct ProcessorOutcome {
  platform::ExitStatus status;
  std::string out;
  std::string err;
  bool timed_out = false;
};

/// Runs a command to its end or until the limit, then kills it. Blocking.
using ProcessorRunner =
    std::function<ProcessorOutcome(const platform::Command&, std::chrono::milliseconds)>;

/// The Main-Class of a jar's manifest, or why there is none.
using MainClassReader =
    std::function<std::expected<std::string, std::string>(const std::filesystem::path& jar)>;

/// The `Main-Class` value of a MANIFEST.MF text (continuation lines joined), or nothing.
std::optional<std::string> main_class_of_manifest(std::string_view manifest);

/// Everything a processor run needs besides the processor.
struct ProcessorEnvironment {
  /// The installation's game folder: every output the profile names must lie below it.
  std::filesystem::path game_dir;
  std::filesystem::path java;
  std::filesystem::path libraries_dir;
  const std::map<std::string, std::string>* values = nullptr;
  ProcessorRunner run;
  MainClassReader main_class;
  std::chrono::milliseconds limit = std::chrono::minutes(10);
};

/// The outputs `processor` promises that are not there with the SHA-1s its profile names (none
/// when it promises none), or why they cannot be told: an output outside the game folder, a
/// value its texts name that is not there. Blocking; nothing is run or deleted.
std::expected<std::vector<std::filesystem::path>, std::string> outputs_not_in_place(
    const Processor& processor, const ProcessorEnvironment& environment);

/// Runs `processor` unless all its outputs are already there with the right SHA-1s. An output
/// outside the game folder fails the step before anything runs or is deleted. A start
/// failure, a time-out, a non-zero exit, a missing output or one with another SHA-1 fails with
/// a text naming the processor and holding its output; an output with a wrong SHA-1 is deleted.
/// The processor's output goes to the log either way.
std::expected<void, std::string> run_processor(const Processor& processor,
                                               const ProcessorEnvironment& environment);

}  // namespace fernwick::game::loaders
