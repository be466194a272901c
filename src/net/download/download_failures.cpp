/*
 * Condenses a run's results into one sentence for the caller, while the details of each failure go
 * to the log.
 */
#include "net/download/download_failures.h"

#include <fmt/format.h>

#include "core/log.h"

namespace fernwick::net::download {

std::optional<std::string> failed_downloads_text(const std::vector<DownloadResult>& results,
                                                 std::string_view what,
                                                 std::string_view log_target) {
  std::size_t failed = 0;
  auto& logger = log::logger(log_target);
  for (const auto& result : results) {
    if (result) continue;
    ++failed;
    logger.error("{}: {}", what, result.error().text());
  }
  // An empty result list also counts as success; two failures among ten results give "2 file(s)
  // failed to download or verify".
  if (failed == 0) return std::nullopt;
  return fmt::format("{} file(s) failed to download or verify", failed);
}

}  // namespace fernwick::net::download
