#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace fernwick::store {

class Store;

/// The files that one operation put in place without flushing each (the files of a pack), made
/// durable together by run() before the operation records them anywhere: the new blobs of every
/// store written to, the files renamed into place and the folders that hold their names. Files
/// are added from any thread.
class DeferredFlush {
 public:
  /// A store that took blobs with BlobFlush::kDeferred.
  void add_store(std::shared_ptr<Store> store);
  /// A file renamed into place whose bytes were not flushed.
  void add_file(const std::filesystem::path& file);
  /// A folder in which a name was made.
  void add_folder(const std::filesystem::path& folder);

  /// Forces all of it to the disk: the stores' new blobs, the files (several at once), then the
  /// folders. What was flushed is forgotten; after a failure run() may be called again. Throws
  /// StoreError.
  void run();

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<Store>> stores_;
  std::set<std::filesystem::path> files_;
  std::set<std::filesystem::path> folders_;
};

}  // namespace fernwick::store
