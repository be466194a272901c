/*
 * Runs library files through the download service and puts the Fabric and Quilt install on top of
 * it. download_library_files() makes one job of each file and folds the results into a single
 * error. install_profile_loader_files() bridges two styles: install_profile_loader() is a plain
 * call that takes its data through callbacks, while the network has to be awaited. It therefore
 * fetches the profile and the libraries first and then passes callbacks that replay the outcome.
 */
#include "game/loaders/library_download.h"

#include <fmt/format.h>

#include "core/log.h"
#include "game/loaders/loader_version_file.h"
#include "net/download/download_service.h"
#include "net/http/request.h"

namespace fernwick::game::loaders {

boost::asio::awaitable<std::expected<void, std::string>> download_library_files(
    net::http::HttpClient client, std::filesystem::path libraries_dir,
    std::vector<LibraryFile> files, net::download::SharedReporter reporter,
    std::optional<cancellation::CancelToken> cancel) {
  net::download::DownloadService service = net::download::new_download_service();
  for (const auto& file : files)
    net::download::push_download_job(service.jobs, {.url = file.url,
                                                    .path = libraries_dir / file.relative_path,
                                                    .sha1 = file.sha1,
                                                    .size = file.size});
  auto results = co_await net::download::download_all(service, std::move(reporter), std::move(cancel),
                                                      std::move(client));
  if (!results) co_return std::unexpected(std::string(results.error().what()));
  std::size_t failed = 0;
  // The loop goes on after a failure so that each one is logged. With 2 bad files out of 40 the
  // caller gets one error with the count 2.
  for (const auto& result : *results) {
    if (result) continue;
    ++failed;
    log::logger("game::downloader::modloader").error("{}", result.error().text());
  }
  if (failed > 0)
    co_return std::unexpected(
        fmt::format("{} library file(s) failed to download or verify", failed));
  co_return std::expected<void, std::string>{};
}

boost::asio::awaitable<std::expected<std::filesystem::path, std::string>>
install_profile_loader_files(net::http::HttpClient client, ProfileInstallRequest request,
                             net::download::SharedReporter reporter) {
  std::string text;
  try {
    auto options = net::http::new_request_options(
        "GET", loader_profile_url(request.loader, request.meta_base, request.game_version,
                                  request.loader_version));
    options.context = std::string(settings::loader_name(request.loader)) + " profile";
    // Not moved, because the library download further down uses the client again.
    options.with_client(client);
    text = co_await net::http::request_text(std::move(options));
  } catch (const Error& error) {
    text.clear();
    const std::string why = error.what();
    // The failed fetch is replayed through fetch_text, so install_profile_loader() gives the
    // result on this path too.
    ProfileInstallTools failing{
        .fetch_text = [why](const std::string&) -> std::expected<std::string, std::string> {
          return std::unexpected(why);
        },
        .download_libraries = {}};
    co_return install_profile_loader(request, failing);
  }
  // The library download is asynchronous: read the profile first, download, then write.
  auto profile =
      read_loader_profile(text, request.game_version, request.maven_base, request.mirror);
  // A profile that does not read is not reported here: nothing is downloaded, and
  // install_profile_loader() gets the same text and decides the result.
  std::vector<LibraryFile> files = profile ? profile->libraries : std::vector<LibraryFile>{};
  // Held back until install_profile_loader() asks for its libraries, instead of ending the install
  // at this point.
  std::optional<std::string> download_failure;
  if (profile) {
    auto downloaded =
        co_await download_library_files(client, request.game_dir / "libraries", files, reporter,
                                        request.cancel);
    if (!downloaded) download_failure = downloaded.error();
  }
  // The lambdas hold locals by reference, which works because install_profile_loader() is a plain
  // call that returns before this frame ends. The list given to download_libraries is ignored, as
  // the files were already downloaded from the same profile text.
  ProfileInstallTools tools{
      .fetch_text = [&text](const std::string&) -> std::expected<std::string, std::string> {
        return text;
      },
      .download_libraries =
          [&](const std::vector<LibraryFile>&) -> std::expected<void, std::string> {
        if (download_failure) return std::unexpected(*download_failure);
        return {};
      }};
  co_return install_profile_loader(request, tools);
}

}  // namespace fernwick::game::loaders
