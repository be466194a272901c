#pragma once

#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/http/sha1.h"
#include "platform/gradual_write_back.h"
#include "store/content_stores.h"
#include "store/deferred_flush.h"

namespace fernwick::store {

/// The open output of one download: a temporary file beside the destination (direct), or a
/// temporary file in the store serving the destination's folder with a SHA-1 running over the
/// bytes (stored). Either way a file already at the destination stays as it was until finish()
/// replaces it at once. While a stored write is open its store refuses to sweep.
class StoreWrite {
 public:
  /// Who computes the SHA-1 that names a stored output's blob.
  enum class Hashing {
    kHere,      ///< every write() hashes its chunk
    kByWriter,  ///< the writer hashes the bytes itself and hands the digest to set_content_sha1()
  };

  /// Store mode when `link_resources` is on, a domain is given and the store serving the
  /// destination's folder can link into it; otherwise direct mode. The destination's parent
  /// folders are made. Throws StoreError.
  static StoreWrite begin(ContentStores& stores, const std::filesystem::path& destination,
                          std::optional<Domain> domain, bool link_resources,
                          Hashing hashing = Hashing::kHere);
  StoreWrite(StoreWrite&&) noexcept;
  StoreWrite& operator=(StoreWrite&&) noexcept;
  /// Discards an output that was neither finished nor aborted.
  ~StoreWrite();

  bool stored() const { return store_ != nullptr; }
  /// Appends one chunk whole. Throws StoreError.
  void write(std::string_view chunk);
  /// Completes the output: direct, the file is flushed and renamed over the destination, and the
  /// folder flushed; stored, the blob is linked at the destination and its SHA-1 answered. With
  /// `deferred`, nothing is flushed here:
  /// what must reach the disk is added to it for its run(). Throws StoreError.
  std::optional<std::string> finish(DeferredFlush* deferred = nullptr);
  /// Discards the temporary file; the destination is not touched. Never fails.
  void abort();
  /// Stored: the SHA-1 of everything written so far, which ends the writing (so that a check of
  /// a published SHA-1 needs no hash of its own); nothing in direct mode, and nothing from an
  /// output hashed by its writer until set_content_sha1().
  std::optional<std::string> content_sha1();
  /// Hashing::kByWriter: the SHA-1 of every byte written, once the last is; it ends the writing
  /// and names the blob.
  void set_content_sha1(std::string sha1);

 private:
  StoreWrite() = default;
  /// Flushes them to the disk; a failure discards the output and throws StoreError.
  void flush_or_abort(std::initializer_list<std::filesystem::path> files,
                      std::initializer_list<std::filesystem::path> folders);
  std::filesystem::path destination_;
  std::filesystem::path file_;  // what is being written
  std::optional<Domain> domain_;
  std::shared_ptr<Store> store_;
  std::unique_ptr<Store::WriteGuard> guard_;
  std::unique_ptr<std::ofstream> out_;
  std::optional<platform::GradualWriteBack> write_back_;  // so that finish() flushes little
  std::unique_ptr<net::http::Sha1> hash_;
  std::optional<std::string> sha1_;  // once the hash has ended
};

}  // namespace fernwick::store
