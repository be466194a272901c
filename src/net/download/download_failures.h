#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/download/download_job.h"

namespace fernwick::net::download {

/// "{n} file(s) failed to download or verify" when any result of a download run is a failure
/// (each failure is logged at error level, after `what`, under the module path `log_target`), or
/// nothing when all files are in place.
std::optional<std::string> failed_downloads_text(const std::vector<DownloadResult>& results,
                                                 std::string_view what,
                                                 std::string_view log_target);

}  // namespace fernwick::net::download
