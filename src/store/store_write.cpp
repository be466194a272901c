/*
 * Writes one output to a temporary file and puts it at its destination only when complete. begin()
 * picks the mode, and a set store_ marks a stored output from then on; write() appends, and
 * finish() either renames the file or commits it as a blob and places that at the destination. A
 * non-null out_ means the output is still open, which is what the destructor checks. Once finish()
 * has closed the stream, its failure paths must clean up for themselves.
 */
#include "store/store_write.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fmt/format.h>

#include "platform/file_flush.h"
#include "store/partial_files.h"
#include "store/store_error.h"

namespace fernwick::store {
namespace fs = std::filesystem;
namespace {

// A name of its own beside the destination, so that a file already there stays whole until the
// new one is complete and renamed over it.
fs::path temporary_beside(const fs::path& destination) { return partial_file_beside(destination); }

}  // namespace

StoreWrite StoreWrite::begin(ContentStores& stores, const fs::path& destination,
                             std::optional<Domain> domain, bool link_resources, Hashing hashing) {
  StoreWrite write;
  write.destination_ = destination;
  write.domain_ = domain;
  const auto parent = destination.parent_path();
  std::error_code ec;
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (link_resources && domain && !parent.empty()) {
    // Without a store that can link into the folder, store_ stays null and the write falls back to
    // direct mode.
    if (auto store = stores.store_for_dir(parent); store && store->can_link_into(parent)) {
      // Taken before the incoming file is created, so the file does not exist without the guard
      // that holds off a sweep.
      write.guard_ = std::make_unique<Store::WriteGuard>(*store);
      fs::create_directories(store->root() / domain_folder(*domain), ec);
      write.file_ = store->incoming_path(*domain);
      write.store_ = std::move(store);
      if (hashing == Hashing::kHere) write.hash_ = std::make_unique<net::http::Sha1>();
    }
  }
  if (!write.store_) write.file_ = temporary_beside(destination);
  // Cleared so that a value left by an earlier call is not reported as the reason the open failed.
  errno = 0;
  write.out_ = std::make_unique<std::ofstream>(write.file_, std::ios::binary | std::ios::trunc);
  if (!*write.out_) {
    // The stream keeps no reason of its own; the open(2) under it left one in errno.
    const int reason = errno;
    // With out_ null, the destructor that runs during the throw does not try to discard an output
    // that was never opened.
    write.out_.reset();
    throw StoreError(reason != 0 ? fmt::format("Failed to create {}: {}", write.file_.string(),
                                               std::strerror(reason))
                                 : fmt::format("Failed to create {}", write.file_.string()));
  }
  write.write_back_.emplace(write.file_);
  return write;
}

// Moving leaves out_ null in the source, so its destructor does not delete the file the new object
// is writing.
StoreWrite::StoreWrite(StoreWrite&&) noexcept = default;
StoreWrite& StoreWrite::operator=(StoreWrite&&) noexcept = default;

StoreWrite::~StoreWrite() {
  if (out_) abort();
}

void StoreWrite::write(std::string_view chunk) {
  // Once the digest has been taken, more bytes would no longer match the name it gives the blob,
  // so they are refused.
  if (!out_ || sha1_) throw StoreError("The output is closed");
  out_->write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  if (!*out_) throw StoreError(fmt::format("Failed to write {}", file_.string()));
  write_back_->appended(chunk.size());
  if (hash_) hash_->update(chunk);
}

std::optional<std::string> StoreWrite::finish(DeferredFlush* deferred) {
  if (!out_) throw StoreError("The output is closed");
  out_->close();
  // Buffered bytes may reach the file only in close(), so a full disk can show up here after every
  // write() succeeded.
  const bool ok = !out_->fail();
  out_.reset();
  if (!ok) {
    abort();
    throw StoreError(fmt::format("Failed to write {}", file_.string()));
  }
  if (!store_) {
    // The bytes reach the disk before the name does, and the name before anything records it.
    if (deferred) {
      platform::start_write_back(file_);
    } else {
      flush_or_abort({file_}, {});
    }
    std::error_code ec;
    fs::rename(file_, destination_, ec);
    if (ec) {
      abort();
      throw StoreError(
          fmt::format("Failed to move {} into place: {}", destination_.string(), ec.message()));
    }
    if (deferred) {
      // The destination is queued, not file_, because that name is gone after the rename.
      deferred->add_file(destination_);
      deferred->add_folder(destination_.parent_path());
    } else {
      // If this flush fails, the new file is already at the destination and stays there; abort()
      // finds nothing left under file_.
      flush_or_abort({}, {destination_.parent_path()});
    }
    return std::nullopt;
  }
  // Empty when the writer was to supply the digest and never called set_content_sha1(); without a
  // name the blob cannot be committed.
  const auto content = content_sha1();
  if (!content) {
    abort();
    throw StoreError(fmt::format("No digest names {}", file_.string()));
  }
  const std::string sha1 = *content;
  try {
    store_->commit_incoming(*domain_, file_, sha1, destination_.filename(),
                            deferred ? BlobFlush::kDeferred : BlobFlush::kNow);
    if (deferred) deferred->add_store(store_);
    store_->place_blob(*domain_, sha1, destination_);
    if (deferred) deferred->add_folder(destination_.parent_path());
  } catch (const StoreError&) {
    guard_.reset();
    throw;
  }
  // Released only after the blob has been placed, so the store does not sweep between the commit
  // and the link.
  guard_.reset();
  return sha1;
}

// Turns whatever standard exception the flush throws into a StoreError, so callers of finish()
// have one type to catch.
void StoreWrite::flush_or_abort(std::initializer_list<fs::path> files,
                                std::initializer_list<fs::path> folders) {
  try {
    platform::flush_files(files, folders);
  } catch (const std::exception& failure) {
    abort();
    throw StoreError(failure.what());
  }
}

std::optional<std::string> StoreWrite::content_sha1() {
  // The digest is taken once and kept, so later calls answer the same value and finish() reuses
  // it.
  if (!sha1_ && hash_) sha1_ = hash_->hex_digest();
  return sha1_;
}

void StoreWrite::set_content_sha1(std::string sha1) {
  // Ignored in direct mode and when this object hashes the bytes itself, so a caller cannot
  // override the computed digest.
  if (store_ && !hash_) sha1_ = std::move(sha1);
}

// Closes the stream before removing the file and drops the guard last. A repeated call does no
// harm, as removing a missing file is not an error here.
void StoreWrite::abort() {
  out_.reset();
  std::error_code ec;
  fs::remove(file_, ec);
  guard_.reset();
}

}  // namespace fernwick::store
