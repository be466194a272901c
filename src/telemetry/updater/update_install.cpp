/*
 * Downloads an offered update into memory, verifies it and writes it over the installed file.
 * download_and_install runs the whole sequence: check again, settle the target and key, download,
 * then install as a blocking job. During a download the client's transfer thread feeds a
 * MemorySink while a coroutine watches its byte counter for a stall. The target is written only
 * after signature, version and file format have all been accepted.
 */
#include "telemetry/updater/update_install.h"

#include <atomic>
#include <mutex>

#include <fmt/format.h>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/runtime.h"
#include "net/http/shared_client.h"
#include "net/http/status_text.h"
#include "platform/atomic_file.h"
#include "telemetry/updater/minisign.h"
#include "telemetry/updater/signed_version.h"

namespace fernwick::telemetry::updater {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

// Collects the download in memory; runs on the client's transfer thread.
class MemorySink final : public net::http::ResponseSink {
 public:
  // The sink keeps a reference, so config must outlive it and any transfer still feeding it.
  explicit MemorySink(const UpdaterConfig& config) : config_(config) {}

  // The status is stored before the head is judged, so download_update can name it after a
  // refusal. A missing content length passes here and leaves the limit to on_body.
  bool on_head(const net::http::ResponseHead& head) override {
    status_ = head.status;
    content_length_ = head.content_length;
    // A file announced larger than the limit is not read at all.
    too_large_ = content_length_ && *content_length_ > config_.size_limit;
    return head.status >= 200 && head.status <= 299 && !too_large_;
  }

  std::optional<net::http::TransferFailure> on_body(std::string_view bytes) override {
    // Counting comes before appending, so body_ never grows past the limit even when the announced
    // length was absent or too small. A body of exactly the limit is still accepted.
    received_ += bytes.size();
    if (received_.load() > config_.size_limit) {
      too_large_ = true;
      return too_large_failure();
    }
    body_.append(bytes);
    if (config_.progress) config_.progress(UpdateProgress{received_.load(), content_length_});
    return std::nullopt;
  }

  [[nodiscard]] std::uint16_t status() const { return status_; }
  [[nodiscard]] std::uint64_t received() const { return received_.load(); }
  // Moves the body out, so it is meant to be called once, after the transfer has ended.
  std::string take() { return std::move(body_); }
  [[nodiscard]] bool too_large() const { return too_large_; }
  [[nodiscard]] std::string too_large_text() const {
    return fmt::format("the download is larger than {}",
                       net::http::byte_size_text(config_.size_limit));
  }

 private:
  net::http::TransferFailure too_large_failure() const {
    return {net::http::TransferFailure::Kind::Read, 0, too_large_text(), {}, false};
  }

  const UpdaterConfig& config_;
  std::atomic<bool> too_large_{false};
  std::uint16_t status_ = 0;
  std::optional<std::uint64_t> content_length_;
  // Atomic because until_stalled reads it while the transfer thread adds to it. body_ and status_
  // are plain members, so download_update reads them only after the transfer has completed.
  std::atomic<std::uint64_t> received_{0};
  std::string body_;
};

// Ends when nothing has arrived for the stall limit.
asio::awaitable<void> until_stalled(const MemorySink& sink, std::chrono::milliseconds limit) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  // Polls at a quarter of the limit, kept between 5 and 500 ms: a limit of 1 s is checked every
  // 250 ms, one of 30 s every 500 ms. A stall is therefore noticed roughly one tick late at most,
  // timer delays aside.
  const auto tick =
      std::clamp(limit / 4, std::chrono::milliseconds(5), std::chrono::milliseconds(500));
  std::uint64_t seen = sink.received();
  // The clock starts with the wait and not with the first byte, so time spent connecting counts
  // towards the stall limit too.
  auto last_change = std::chrono::steady_clock::now();
  for (;;) {
    timer.expires_after(tick);
    co_await timer.async_wait(asio::use_awaitable);
    const auto now = std::chrono::steady_clock::now();
    if (sink.received() != seen) {
      seen = sink.received();
      last_change = now;
    } else if (now - last_change >= limit) {
      co_return;
    }
  }
}

UpdaterError install_failed(std::string_view reason) {
  return UpdaterError(fmt::format("update install failed: {}", reason));
}

}  // namespace

// Looks for the ELF magic at offset 0 and the type 2 AppImage mark at offset 8. The size test
// comes first because substr throws when its start lies past the end. The first literal is split
// since "\x7fE" would be read as one longer hex escape.
bool is_appimage(std::string_view bytes) {
  return bytes.size() > 11 &&
         bytes.starts_with(
             "\x7f"
             "ELF") &&
         bytes.substr(8, 3) == "AI\x02";
}

asio::awaitable<std::string> download_update(const UpdateOffer& offer,
                                             const UpdaterConfig& config) {
  net::http::HttpRequest request;
  request.url = offer.url;
  request.headers = {{"Accept", "application/octet-stream"},
                     {"User-Agent", fmt::format("fernwick-updater/{}", config.current_version)}};
  auto sink = std::make_shared<MemorySink>(config);
  const auto client = config.client.value_or(net::http::http_client());
  auto transfer = client.send(std::move(request), sink);
  auto watch = until_stalled(*sink, config.stall_limit);
  // Whichever side finishes first cancels the other; index 1 means the watch won and the download
  // has stalled.
  auto outcome = co_await (std::move(transfer) || std::move(watch));
  if (outcome.index() == 1) {
    throw install_failed(fmt::format("the download stalled: nothing arrived for {:g} s",
                                     static_cast<double>(config.stall_limit.count()) / 1000));
  }
  auto& result = std::get<0>(outcome);
  // Size is tested before the result, because an oversized file also ends the transfer early and
  // would otherwise be reported with a less telling error.
  if (sink->too_large()) throw install_failed(sink->too_large_text());
  if (!result) throw install_failed(result.error().message);
  if (sink->status() < 200 || sink->status() > 299) {
    throw install_failed(fmt::format("`Download request failed with status: {}`",
                                     net::http::status_text(sink->status())));
  }
  co_return sink->take();
}

// The checks run on the same bytes that are written at the end, and each failure throws before the
// target is touched. The signature must come before the version check, which relies on the trusted
// comment it has verified.
void install_update(std::string_view bytes, const UpdateOffer& offer, const UpdaterConfig& config,
                    const std::filesystem::path& target) {
  const auto key = parse_public_key(config.public_key);
  if (!key) throw install_failed(key.error());
  const auto verified = verify_minisign(bytes, offer.signature, *key);
  if (!verified) throw install_failed(verified.error());
  if (auto version =
          check_signed_version(verified->trusted_comment, offer.version, config.current_version);
      !version) {
    throw install_failed(version.error());
  }
  if (!is_appimage(bytes)) throw install_failed("invalid updater binary format");
  try {
    // The mode makes the new file executable for everyone and writable by its owner only; without
    // the execute bits the launcher could not be started from it.
    platform::atomic_write_file(target, bytes, std::filesystem::perms(0755));
  } catch (const std::exception& failure) {
    throw install_failed(failure.what());
  }
}

asio::awaitable<void> download_and_install(const UpdaterConfig& config) {
  // The offer is fetched anew, so a release withdrawn since an earlier check ends here rather than
  // in a failed download.
  auto offer = co_await check_update(config);
  if (!offer) throw UpdaterError("no update is available any more");
  // Nothing is fetched for an installation that could not put it in place.
  const auto target = config.install_target
                          ? config.install_target()
                          : std::expected<std::filesystem::path, std::string>(
                                std::unexpected(std::string("no place to install to")));
  if (!target) throw install_failed(target.error());
  // Nor for one that could not verify it.
  if (const auto key = parse_public_key(config.public_key); !key) {
    throw install_failed(key.error());
  }
  std::string bytes = co_await download_update(*offer, config);
  // The lambda borrows bytes, offer, config and target by reference, so the job must have finished
  // before this coroutine resumes and its frame goes away.
  co_await run_blocking("download_and_install_update",
                        [&] { install_update(bytes, *offer, config, *target); });
}

}  // namespace fernwick::telemetry::updater
