#pragma once

#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "cancellation/cancel_token.h"
#include "game/loaders/optifine_jar.h"
#include "net/download/progress_reporter.h"
#include "net/http/http_client.h"

// The OptiFine jar's ways onto disk on the network: its direct address, then the download page's
// file link. The installer calls them from the blocking pool; they run on `executor` and wait.
namespace fernwick::game::loaders {

/// The OptiFine site (the host map may send it elsewhere).
inline constexpr std::string_view kOptifineSite = "https://optifine.net";

struct OptifineSite {
  net::http::HttpClient client;
  std::string base{kOptifineSite};
  std::string filename;  ///< the build's file name on the site
  net::download::SharedReporter reporter;
  /// Stops the downloads when tripped.
  std::optional<cancellation::CancelToken> cancel;
};

/// Fetchers for the blocking OptiFine install. `direct` replaces what is at the target (a file
/// that is no jar is never taken as downloaded); `download_page` reads the page and downloads its
/// file link, failing with the reason; `is_valid_jar` asks the archive probe.
OptifineFetchers optifine_site_fetchers(OptifineSite site,
                                                 boost::asio::any_io_executor executor);

}  // namespace fernwick::game::loaders
