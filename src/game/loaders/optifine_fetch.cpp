/*
 * Supplies the network side of the OptiFine download as three callbacks. Each download callback
 * starts a coroutine on the given executor and blocks its caller until that ends. The direct one
 * drops the transfer's outcome, while the page one first reads the HTML, extracts the file link
 * and then uses the same download routine. The probe callback lets the caller judge the file that
 * results.
 */
#include "game/loaders/optifine_fetch.h"

#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "archive/probe_archive.h"
#include "core/error.h"
#include "game/loaders/optifine_site.h"
#include "net/download/download_service.h"
#include "net/http/request.h"

namespace fernwick::game::loaders {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

/// Runs `task` on `executor` and waits for it; only for the blocking pool.
template <class T>
T wait_for(const asio::any_io_executor& executor, asio::awaitable<T> task) {
  // get() blocks this thread and rethrows what the coroutine threw, so the executor must have
  // another thread free to run the task.
  return asio::co_spawn(executor, std::move(task), asio::use_future).get();
}

/// One download of `url` to `target`, over whatever was there; the text of a failure.
asio::awaitable<std::optional<std::string>> download_to(OptifineSite site, std::string url,
                                                        fs::path target) {
  std::error_code ignored;
  // The old file goes first, so a failed transfer can't leave it behind to be mistaken for the new
  // one. A removal error is ignored.
  fs::remove(target, ignored);
  auto service = net::download::new_download_service();
  net::download::push_download_job(service.jobs, {.url = std::move(url), .path = target});
  auto run = net::download::download_all(service, site.reporter, site.cancel, site.client);
  auto results = co_await std::move(run);
  if (!results) co_return std::string(results.error().what());
  // One job was pushed, so only the first result matters; an empty list counts as a failure too.
  if (results->empty() || !results->front())
    co_return results->empty() ? std::string("No Downloaded files")
                               : results->front().error().text();
  co_return std::nullopt;
}

asio::awaitable<std::optional<std::string>> download_through_page(OptifineSite site,
                                                                  fs::path target) {
  std::string page;
  try {
    auto options = net::http::new_request_options(
        "GET", optifine_download_page_url(site.base, site.filename));
    options.context = "OptiFine download page";
    options.with_client(site.client);
    page = co_await net::http::request_text(std::move(options));
  } catch (const Error& error) {
    page.clear();
    // A request error becomes the returned text, so the caller handles it like a missing link or a
    // failed transfer.
    co_return std::string(error.what());
  }
  auto link = optifine_link_from_page(page, site.base);
  if (!link) co_return std::string("The OptiFine download page links no file");
  auto download = download_to(site, std::move(*link), std::move(target));
  co_return co_await std::move(download);
}

}  // namespace

OptifineFetchers optifine_site_fetchers(OptifineSite site,
                                                 asio::any_io_executor executor) {
  // The lambdas hold their own copies of the site and executor, so the fetchers may outlive this
  // call's arguments.
  return OptifineFetchers{
      .direct =
          [site, executor](const fs::path& target) {
            // Its outcome is judged by the archive probe, not by the transfer.
            wait_for(
                executor,
                download_to(site, optifine_direct_url(site.base, site.filename), target));
          },
      .download_page = [site,
                        executor](const fs::path& target) -> std::expected<void, std::string> {
        // No value means success here; a text is the reason, which gets its prefix below.
        auto failure = wait_for(executor, download_through_page(site, target));
        if (failure)
          return std::unexpected(fmt::format("Failed to download OptiFine: {}", *failure));
        return {};
      },
      .is_valid_jar = [](const fs::path& path) { return archive::probe_archive(path); }};
}

}  // namespace fernwick::game::loaders
