/*
 * Collects stores, files and folders under one mutex and makes them durable in a single flush.
 * run() works on copies of the three collections, adds each store's unflushed blobs, flushes
 * everything together, tells the stores what reached the disk and then drops the flushed entries.
 * An add must come before the run() that is to cover it.
 */
#include "store/deferred_flush.h"

#include <algorithm>

#include "platform/file_flush.h"
#include "platform/platform_error.h"
#include "store/store.h"
#include "store/store_error.h"

namespace fernwick::store {

void DeferredFlush::add_store(std::shared_ptr<Store> store) {
  std::lock_guard lock(mutex_);
  if (std::find(stores_.begin(), stores_.end(), store) == stores_.end())
    stores_.push_back(std::move(store));
}

void DeferredFlush::add_file(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  files_.insert(file);
}

void DeferredFlush::add_folder(const std::filesystem::path& folder) {
  std::lock_guard lock(mutex_);
  folders_.insert(folder);
}

void DeferredFlush::run() {
  std::vector<std::shared_ptr<Store>> stores;
  std::vector<std::filesystem::path> files;
  std::set<std::filesystem::path> folders;
  {
    std::lock_guard lock(mutex_);
    stores = stores_;
    files.assign(files_.begin(), files_.end());
    folders = folders_;
  }
  // One pass over everything, so that the file system commits it at once.
  std::vector<std::vector<std::filesystem::path>> blobs;
  std::vector<std::filesystem::path> all_files = files;
  for (const auto& store : stores) {
    auto unflushed = store->unflushed_blobs();
    all_files.insert(all_files.end(), unflushed.blobs.begin(), unflushed.blobs.end());
    folders.insert(unflushed.folders.begin(), unflushed.folders.end());
    blobs.push_back(std::move(unflushed.blobs));
  }
  const std::vector<std::filesystem::path> all_folders(folders.begin(), folders.end());
  try {
    // The mutex is not held here, so adds from other threads do not wait for the disk.
    platform::flush_files(all_files, all_folders);
  } catch (const platform::PlatformError& e) {
    // Nothing has been erased or reported to the stores yet, so another run() covers the same
    // entries again.
    throw StoreError(e.what());
  }
  for (std::size_t i = 0; i < stores.size(); ++i) stores[i]->blobs_flushed(blobs[i]);
  std::lock_guard lock(mutex_);
  std::erase_if(stores_, [&](const auto& s) {
    return std::find(stores.begin(), stores.end(), s) != stores.end();
  });
  // Erases by the copied lists instead of clearing, so a new path added during the flush stays for
  // the next run().
  for (const auto& file : files) files_.erase(file);
  for (const auto& folder : all_folders) folders_.erase(folder);
}

}  // namespace fernwick::store
