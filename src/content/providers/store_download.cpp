#include "content/providers/store_download.h"

#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "content/providers/provider_error.h"
#include "core/runtime.h"
#include "net/http/body_pipeline.h"
#include "net/http/download.h"
#include "net/http/sha1.h"
#include "net/http/shared_client.h"
#include "net/http/status_text.h"
#include "net/http/timeout.h"
#include "settings/common_config.h"
#include "store/content_stores.h"
#include "store/store_write.h"

namespace fernwick::content::providers {
namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace http = net::http;
using namespace boost::asio::experimental::awaitable_operators;

namespace {

/// The running digest of the algorithm the service published.
class DigestCheck {
 public:
  explicit DigestCheck(PublishedDigest published) : published_(std::move(published)) {
    if (published_.algorithm == DigestAlgorithm::kSha512) hash_.emplace<http::Sha512>();
  }
  void update(std::string_view bytes) {
    std::visit([&](auto& hash) { hash.update(bytes); }, hash_);
  }
  /// Nothing when the bytes are the published ones, else why not.
  std::optional<std::string> mismatch(const fs::path& file) {
    return mismatch(file, std::visit([](auto& hash) { return hash.hex_digest(); }, hash_));
  }
  /// The same for a digest of the bytes computed elsewhere (the store's SHA-1).
  std::optional<std::string> mismatch(const fs::path& file, const std::string& actual) const {
    if (http::digest_matches(actual, published_.hex)) return std::nullopt;
    const char* name = published_.algorithm == DigestAlgorithm::kSha1 ? "SHA-1" : "SHA-512";
    return fmt::format("Failed to verify {}: its {} is {}, the service publishes {}",
                       file.filename().string(), name, actual, published_.hex);
  }
  bool is_sha1() const { return published_.algorithm == DigestAlgorithm::kSha1; }

 private:
  PublishedDigest published_;
  std::variant<http::Sha1, http::Sha512> hash_;
};

/// Receives the body on the client's transfer thread: tests the token, checks the cap and
/// reports progress chunk by chunk; the pipeline writes and hashes (a long body beside the
/// transfer thread), writing into the output it opened on a body worker while the request was
/// on its way, and has done both for every byte by the end of the transfer. An output beside
/// the destination that nothing else must flush takes the destination's place there too, once
/// the answer, its size and its digest are checked, without one more hand-off. Bytes that came
/// too soon after the last event to be sent with their chunk are sent by `report_waiting` once
/// the interval has passed, should no chunk come by then: a body that pauses shows how far it
/// got.
class StoreSink final : public http::ResponseSink {
 public:
  StoreSink(const StoreDownload& download, const DownloadContext& context)
      : destination_(download.destination),
        finish_here_(!context.deferred_flush),
        cancel_(download.cancel),
        progress_(download.progress),
        total_(download.expected_size),
        cap_(body_cap(download)),
        emit_(context.emit),
        every_(context.progress_every),
        last_event_(std::chrono::steady_clock::now()),
        pipeline_([this](std::string_view bytes) { return write(bytes); },
                  [this](std::string_view bytes) {
                    hash(bytes);
                    return std::optional<std::string>();
                  },
                  [this] {
                    if (resume_) resume_();
                  }) {
    if (download.digest) digest_.emplace(*download.digest);
    // A stored output is named by the SHA-1 of its bytes: hashed once, here, it also checks a
    // published SHA-1.
    const bool may_store = context.link_resources && download.domain;
    if (may_store || (digest_ && digest_->is_sha1())) sha1_.emplace();
    if (digest_ && digest_->is_sha1()) digest_.reset();
    pipeline_.open_beside([this, stores = context.stores, destination = download.destination,
                           domain = download.domain, link = context.link_resources] {
      try {
        output_.emplace(store::StoreWrite::begin(*stores, destination, domain, link,
                                                 store::StoreWrite::Hashing::kByWriter));
        return std::optional<std::string>();
      } catch (const std::exception& failure) {
        return std::optional<std::string>(failure.what());
      }
    });
    published_ = download.digest;
  }
  ~StoreSink() override { pipeline_.abandon(); }
  StoreSink(const StoreSink&) = delete;
  StoreSink& operator=(const StoreSink&) = delete;

  bool on_head(const http::ResponseHead& head) override {
    status_ = head.status;
    if (head.status < 200 || head.status > 299) return false;
    if (head.content_length && *head.content_length > cap_) {
      too_large_ = true;
      brought_ = *head.content_length;
      return false;
    }
    pipeline_.expect(head.content_length);
    return true;
  }

  bool ready_for_body() override { return pipeline_.ready(); }
  void on_resumable(std::function<void()> resume) override { resume_ = std::move(resume); }

  void on_end(bool complete) override {
    {
      const std::lock_guard lock(progress_mutex_);
      ended_ = true;  // the download's end sends no event
    }
    if (!complete) {
      pipeline_.abandon();
      return;
    }
    write_failure_ = pipeline_.drain();
    if (!finish_here_ || too_large_ || rejection() || !output_ || output_->stored()) return;
    try {
      finish_output(nullptr);
      placed_ = true;
    } catch (...) {
      finish_failure_ = std::current_exception();
    }
  }

  std::optional<http::TransferFailure> on_body(std::string_view bytes) override {
    if (cancel_ && cancel_->is_cancelled()) {
      cancelled_ = true;
      return http::TransferFailure{.kind = http::TransferFailure::Kind::Read,
                                   .message = "cancelled"};
    }
    if (bytes.size() > cap_ - received_) {
      too_large_ = true;
      brought_ = received_ + bytes.size();
      return http::TransferFailure{.kind = http::TransferFailure::Kind::Read,
                                   .message = too_large_text()};
    }
    if (auto failed = pipeline_.take(bytes))
      return http::TransferFailure{.kind = http::TransferFailure::Kind::Write,
                                   .message = std::move(*failed)};
    const std::lock_guard lock(progress_mutex_);
    received_ += bytes.size();
    report_progress();
    return std::nullopt;
  }

  /// Whether bytes can wait for `report_waiting`: events are sent, and not with every chunk.
  bool reports_waiting_bytes() const {
    return progress_ && emit_ && every_ > std::chrono::milliseconds::zero();
  }
  std::chrono::milliseconds progress_every() const { return every_; }
  /// Sends the bytes received since the last event once the interval has passed since it,
  /// unless the transfer has ended.
  void report_waiting() {
    const std::lock_guard lock(progress_mutex_);
    if (!ended_ && received_ > reported_) report_progress();
  }

  /// Why a whole answer cannot be kept: the output could not be opened or written, the status,
  /// the size or the digest; nothing when it can. Answered once the transfer has ended (or
  /// nothing arrived to end it).
  const std::optional<std::string>& rejection() {
    if (rejection_) return *rejection_;
    if (!write_failure_) write_failure_ = pipeline_.drain();
    if (write_failure_) {
      rejection_ = write_failure_;
    } else if (status_ < 200 || status_ > 299) {
      rejection_ = "HTTP " + http::status_text(status_);
    } else if (total_ != 0 && total_ != received_) {
      rejection_ = fmt::format("Incomplete download: expected {} bytes, got {}", total_, received_);
    } else {
      rejection_ = digest_mismatch();
    }
    return *rejection_;
  }
  /// The output is the destination's file already (on_end placed it).
  bool placed() const { return placed_; }
  /// Why on_end could not place the output, which is gone then.
  std::exception_ptr finish_failure() const { return finish_failure_; }
  /// Discards the output, once nothing writes to it any more.
  void abort_output() {
    pipeline_.abandon();
    if (output_) output_->abort();
  }
  /// Makes the output the destination's file (after settle() answered nothing).
  void finish_output(store::DeferredFlush* deferred) {
    if (sha1_) output_->set_content_sha1(sha1_digest());
    output_->finish(deferred);
  }
  bool cancelled() const { return cancelled_; }
  bool too_large() const { return too_large_; }
  /// A body past its published size is an incomplete download of that size: the bytes read
  /// when the cap stopped it (or the length announced, when that alone stopped it).
  std::string too_large_text() const {
    if (total_ != 0)
      return fmt::format("Incomplete download: expected {} bytes, got {}", total_, brought_);
    return fmt::format("the answer passes {} bytes", cap_);
  }

 private:
  // Nothing when the bytes are the published ones (or none were published), else why not.
  std::optional<std::string> digest_mismatch() {
    if (!published_) return std::nullopt;
    if (digest_) return digest_->mismatch(destination_);
    return DigestCheck(*published_).mismatch(destination_, sha1_digest());
  }

  std::optional<std::string> write(std::string_view bytes) {
    try {
      output_->write(bytes);
      return std::nullopt;
    } catch (const std::exception& failure) {
      return failure.what();
    }
  }

  void hash(std::string_view bytes) {
    if (sha1_) sha1_->update(bytes);
    if (digest_) digest_->update(bytes);
  }

  const std::string& sha1_digest() {
    if (!sha1_hex_) sha1_hex_ = sha1_->hex_digest();
    return *sha1_hex_;
  }

  static std::uint64_t body_cap(const StoreDownload& download) {
    if (download.expected_size != 0) return download.expected_size;
    return download.unpublished_size_cap != 0 ? download.unpublished_size_cap : http::kFileSizeCap;
  }

  // Under progress_mutex_, so that events leave in the order of their counts.
  void report_progress() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_event_ < every_) return;
    last_event_ = now;
    reported_ = received_;
    if (progress_ && emit_) {
      emit_({.id = progress_->id,
             .name = progress_->name,
             .current = received_,
             .total = total_,
             .phase = progress_->phase});
    }
  }

  std::optional<store::StoreWrite> output_;  ///< once the body worker has opened it
  fs::path destination_;
  bool finish_here_;
  std::optional<cancellation::CancelToken> cancel_;
  std::optional<ProgressLabel> progress_;
  std::uint64_t total_;
  std::uint64_t cap_;
  std::function<void(const ModDownloadProgress&)> emit_;
  std::chrono::milliseconds every_;
  std::chrono::steady_clock::time_point last_event_;
  std::optional<PublishedDigest> published_;
  std::optional<http::Sha1> sha1_;      ///< names a stored blob, checks a published SHA-1
  std::optional<DigestCheck> digest_;  ///< a published digest of another kind
  std::optional<std::string> sha1_hex_;
  mutable std::mutex progress_mutex_;  ///< the counts, the time of the last event, the end
  std::uint64_t received_ = 0;  ///< written under progress_mutex_; read alone once the body ended
  std::uint64_t reported_ = 0;  ///< the count the last event carried
  bool ended_ = false;
  std::uint64_t brought_ = 0;  ///< what the answer brought when its cap stopped it
  std::uint16_t status_ = 0;
  bool cancelled_ = false;
  bool too_large_ = false;
  bool placed_ = false;
  std::optional<std::string> write_failure_;
  std::optional<std::optional<std::string>> rejection_;
  std::exception_ptr finish_failure_;
  std::function<void()> resume_;
  http::BodyPipeline pipeline_;  ///< last: it uses the output and the hashes above
};

// Completes once the token is tripped; a token whose registration ended without a cancel
// never completes (the download it watches then ends by itself).
asio::awaitable<void> until_cancelled(cancellation::CancelToken token) {
  while (!token.is_cancelled()) {
    if (!co_await token.changed()) {
      asio::steady_timer never(co_await asio::this_coro::executor,
                               asio::steady_timer::time_point::max());
      co_await never.async_wait(asio::use_awaitable);
    }
  }
}

// Every progress interval, the bytes the last chunks brought too soon for an event of their
// own; never completes.
asio::awaitable<void> report_waiting_bytes(std::shared_ptr<StoreSink> sink) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  while (true) {
    timer.expires_after(sink->progress_every());
    co_await timer.async_wait(asio::use_awaitable);
    sink->report_waiting();
  }
}

// The transfer, raced against the token so that a cancel ends a download that receives
// nothing too, and beside the reports of bytes waiting for their event. Nothing when the
// cancel won.
asio::awaitable<std::optional<http::TransferResult>> transfer(
    const DownloadContext& context, http::HttpRequest request, std::shared_ptr<StoreSink> sink,
    const std::optional<cancellation::CancelToken>& cancel) {
  auto sending = context.client.send(std::move(request), sink);
  const bool reporting = sink->reports_waiting_bytes();
  if (!cancel && !reporting) co_return co_await std::move(sending);
  if (!cancel) {
    auto raced = co_await (std::move(sending) || report_waiting_bytes(sink));
    co_return std::move(std::get<0>(raced));  // the reports never end by themselves
  }
  auto watching = until_cancelled(*cancel);
  if (!reporting) {
    auto raced = co_await (std::move(sending) || std::move(watching));
    if (raced.index() == 1) co_return std::nullopt;
    co_return std::move(std::get<0>(raced));
  }
  auto raced =
      co_await (std::move(sending) || std::move(watching) || report_waiting_bytes(sink));
  if (raced.index() != 0) co_return std::nullopt;
  co_return std::move(std::get<0>(raced));
}

// Why the finished transfer cannot be kept, or nothing.
std::optional<std::string> refusal(const std::optional<http::TransferResult>& result,
                                   StoreSink& sink) {
  if (!result || sink.cancelled()) return "cancelled";
  if (sink.too_large()) return sink.too_large_text();
  if (!*result && result->error().kind == http::TransferFailure::Kind::Stalled)
    return "Download stalled: " + result->error().message;
  if (!*result) return result->error().message;
  return sink.rejection();
}

}  // namespace

DownloadContext process_download_context() {
  return {.client = http::http_client(),
          .stores = &store::content_stores(),
          .link_resources = settings::COMMON_CONFIG->with(
              [](const settings::CommonConfiguration& c) { return c.link_resources; }),
          .emit = &emit_mod_download_progress,
          .stall_limit = http::request_transfer_limit()};
}

asio::awaitable<void> download_to_store(StoreDownload download, DownloadContext context) {
  // The output is opened on a body worker while the request is on its way.
  auto sink = std::make_shared<StoreSink>(download, context);
  http::HttpRequest request{
      .method = "GET", .url = download.url, .stall_limit = context.stall_limit};
  const auto result = co_await transfer(context, std::move(request), sink, download.cancel);
  if (sink->placed()) co_return;
  if (const auto failed = sink->finish_failure()) std::rethrow_exception(failed);
  if (const auto why = refusal(result, *sink)) {
    sink->abort_output();
    throw ProviderError(*why);
  }
  auto finishing = run_blocking("download_to_store",
                                [&] { sink->finish_output(context.deferred_flush.get()); });
  co_await std::move(finishing);
}

asio::awaitable<void> download_to_store(StoreDownload download) {
  co_await download_to_store(std::move(download), process_download_context());
}

bool holds_published_bytes(const fs::path& path, std::uint64_t expected_size,
                           const std::optional<PublishedDigest>& digest) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  const auto size = fs::file_size(path, ec);
  if (ec || (expected_size != 0 && size != expected_size)) return false;
  if (!digest) return expected_size != 0;
  std::ifstream in(path, std::ios::binary);
  DigestCheck check(*digest);
  std::vector<char> chunk(std::size_t{1} << 16);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    check.update(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
  }
  return in.eof() && !check.mismatch(path);
}

}  // namespace fernwick::content::providers
