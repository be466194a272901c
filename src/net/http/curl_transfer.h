#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/http/client_options.h"
#include "net/http/transfer.h"

namespace fernwick::net::http::detail {

/// One request prepared as a transfer-library handle, with the state its callbacks fill while
/// it runs. Prepared on the caller's thread, then driven only by the transfer thread.
class CurlTransfer {
 public:
  /// Builds the handle; a request that cannot be built (URL, method, header, proxy) yields its
  /// failure instead, marked as never sent.
  static std::expected<std::unique_ptr<CurlTransfer>, TransferFailure> prepare(
      const ClientSettings& settings, HttpRequest request, std::shared_ptr<ResponseSink> sink);
  /// The same for the next request of a lane on this handle, once the last has ended: the
  /// handle keeps its buffers and the multi handle its connections. A request that cannot be
  /// built leaves the handle ready for another.
  std::optional<TransferFailure> reuse(const ClientSettings& settings, HttpRequest request,
                                       std::shared_ptr<ResponseSink> sink);

  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  /// The easy handle (a CURL*).
  [[nodiscard]] void* handle() const { return easy_; }
  /// Called on the transfer thread just before the request is sent: the sink's last word on
  /// whether it may be (its failure, marked as never sent).
  std::optional<TransferFailure> start(std::chrono::steady_clock::time_point now);
  /// The outcome once the transfer library reports the transfer done with `code` (a CURLcode).
  TransferResult finish(int code);
  /// Hands the sink the function that resumes the transfer after it paused it.
  void set_resume(std::function<void()> resume);
  /// The transfer runs again after its sink paused it: the stall limit, which does not count
  /// such a pause, counts from now.
  void resumed(std::chrono::steady_clock::time_point now) {
    paused_ = false;
    last_arrival_ = now;
  }
  /// Tells the sink that the transfer ended; `complete` as ResponseSink::on_end.
  void end(bool complete);

  /// Whether the transfer has a stall limit or an abandon check to be watched.
  [[nodiscard]] bool watched() const { return stall_limit_.count() > 0 || abandoned_ != nullptr; }
  /// How often the watch looks: a quarter of the stall limit, between 5 and 100 ms.
  [[nodiscard]] std::chrono::milliseconds watch_interval() const;
  /// The failure that ends the transfer now (Stalled, Abandoned), if one does.
  std::optional<TransferFailure> watch(std::chrono::steady_clock::time_point now) const;

 private:
  CurlTransfer() = default;
  static std::optional<TransferFailure> check(const ClientSettings& settings,
                                              const HttpRequest& request);
  std::optional<TransferFailure> configure(const ClientSettings& settings, HttpRequest& request);
  std::optional<TransferFailure> set_body(HttpRequest& request);
  std::optional<TransferFailure> attach_multipart(const MultipartForm& form);
  bool end_of_head(bool final_for_sure);
  std::optional<TransferFailure> take_body(std::string_view bytes);
  [[nodiscard]] TransferFailure over_limit() const;
  [[nodiscard]] bool ran_out_of_time() const;

  static std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* self);

  void* easy_ = nullptr;
  void* header_list_ = nullptr;  // curl_slist*
  void* mime_ = nullptr;         // curl_mime*
  std::string body_;             // the request body, which the library reads in place
  std::string error_;            // the library's error buffer
  std::string url_;              // as the caller gave it, for the error texts
  std::shared_ptr<ResponseSink> sink_;
  std::chrono::milliseconds timeout_{0};
  std::chrono::milliseconds connect_timeout_{0};
  std::chrono::milliseconds stall_limit_{0};
  std::function<bool()> abandoned_;
  std::chrono::steady_clock::time_point last_arrival_;
  std::uint64_t body_limit_ = kMemoryBodyLimit;

  ResponseHead head_;
  bool head_done_ = false;
  bool stopped_at_head_ = false;
  bool paused_ = false;  ///< by the sink, until resumed()
  std::optional<TransferFailure> sink_failure_;
  std::string memory_;
};

}  // namespace fernwick::net::http::detail
