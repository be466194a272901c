#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include "core/app_configuration.h"

namespace fernwick::log {

/// The product name: the bare log target and the log file's stem.
inline constexpr std::string_view kProductName = kAppConfiguration.identity.product_name;

/// The log file's size cap in bytes; a record that would take the file past it starts a new,
/// empty file instead, so one file at most exists.
inline constexpr std::uint64_t kLogFileLimit = 40000;

/// The logger of one module. Its target is "Fernwick::" + `module_path`, or the bare
/// "Fernwick" for an empty path: logger("util::http") logs as "Fernwick::util::http".
/// The same path always gives the same logger; references stay valid for the process's life.
/// Records below info level are dropped. Before init() records go nowhere (sinks added by
/// add_sink() aside); afterwards every logger, also one obtained earlier, writes to the log
/// file and to the standard output (whose sink may pass fewer levels: the launcher's passes
/// warnings and errors only to a terminal).
spdlog::logger& logger(std::string_view module_path);

/// Sends every logger's records to "Fernwick.log" in `folder` (created when missing) and to
/// the standard output. Calling it again moves the output to the new folder, which lets tests
/// point logging at a temporary folder. When the folder or the file cannot be made, the
/// failure is logged to the standard output, which then is the only output.
/// `console` replaces the standard-output sink (the launcher's never blocks on a full pipe).
void init(const std::filesystem::path& folder,
          std::shared_ptr<spdlog::sinks::sink> console = nullptr);

/// The record layout, for example "[2025-01-31][08:05:09][Fernwick][INFO] Start load launcher!",
/// time in UTC, followed by a line feed: one line a record, the message's control characters
/// escaped (log_text.h).
std::unique_ptr<spdlog::formatter> make_formatter();

/// Adds an extra output for every logger (tests capture records this way); the sink gets the
/// record layout of make_formatter().
void add_sink(std::shared_ptr<spdlog::sinks::sink> sink);

/// Removes an output added with add_sink().
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);

}  // namespace fernwick::log
