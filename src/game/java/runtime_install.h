#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "game/java/runtime_error.h"
#include "game/java/runtime_plan.h"
#include "net/download/download_job.h"
#include "net/download/progress_reporter.h"

namespace fernwick::game::java {

/// The download jobs of a planned runtime below `root`: a file whose LZMA form is published is
/// fetched packed beside its target (<target>.lzma) unless the unpacked file is already in place
/// with its size and SHA-1; every other file is fetched as it is stored. Blocking (it looks at
/// the files already there).
std::vector<net::download::DownloadJob> runtime_download_jobs(const std::filesystem::path& root,
                                                              const RuntimePlan& plan);

/// Installs the runtime `component` the version hint asks for (a major version; empty: the first
/// published build) into <game dir>/runtime/<component>, unless its marker says it is there:
/// fetches the index and the build's manifest, downloads every file (SHA-1 checked), unpacks
/// the packed ones, sets executable modes, makes the links and writes the marker last. A run
/// stopped half-way leaves no marker, so the next run completes it, fetching only what is
/// missing. Fails with RuntimeListUnreachable (the index's request), UnknownError (the
/// manifest's request, "{n} file(s) failed to download or verify"), JavaRuntimeUnavailable, or
/// IO. A tripped `cancel` stops the downloads ("Download cancelled").
boost::asio::awaitable<std::expected<void, JavaRuntimeError>> install_java_runtime(
    std::string component, std::string version_hint, std::filesystem::path game_dir,
    net::download::SharedReporter reporter,
    std::optional<cancellation::CancelToken> cancel = std::nullopt);

}  // namespace fernwick::game::java
