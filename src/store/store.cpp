/*
 * Keeps content files as read-only blobs named by their SHA-1 and hands them to game folders as
 * hard links or copies. Files come in through take_copy, which leaves the source alone, or
 * adopt_file, which makes the file a link to its blob; new bytes get a temporary name, are hashed
 * there and only then renamed to the blob's path. The index of blobs and pins lives in memory
 * under mutex_, and deferred blobs are flushed before it is written. open holds the lock on
 * index.lock for the store, so a second opener of the same root gets null.
 */
#include "store/store.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/log.h"
#include "platform/atomic_file.h"
#include "platform/file_flush.h"
#include "platform/file_moves.h"
#include "platform/platform_error.h"
#include "store/file_facts.h"
#include "store/store_error.h"
#include "store/store_log.h"

namespace fernwick::store {
namespace fs = std::filesystem;
namespace {

// The three bits give mode 0444. A blob may share its inode with files in game folders, so a write
// through one of those names would change the blob as well.
constexpr auto kBlobPerms = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// Meant for copies, not links: a copy may carry the blob's read-only mode, and adding the owner's
// write bit turns 0444 into 0644. On a hard link it would make the blob itself writable.
void make_writable(const fs::path& path) {
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
}

}  // namespace

std::shared_ptr<Store> Store::open(const fs::path& root, const fs::path& snapshots_root) {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) throw StoreError(fmt::format("Failed to create {}: {}", root.string(), ec.message()));
  std::optional<platform::FileLock> lock;
  try {
    lock = platform::FileLock::try_lock(root / "index.lock");
  } catch (const platform::PlatformError& e) {
    throw StoreError(e.what());
  }
  if (!lock) return nullptr;
  // Holding the lock, nothing else writes here: a temporary file left in a domain folder is a
  // write that a killed launcher never finished.
  for (const Domain domain : kAllDomains)
    platform::remove_stale_temporaries(root / domain_folder(domain));
  auto loaded = read_store_index(root);
  const bool rebuild = loaded.rebuild;
  std::shared_ptr<Store> store(
      new Store(root, snapshots_root, std::move(*lock), std::move(loaded)));
  // The thread starts only once the store is fully built. It holds a plain pointer, because a
  // shared_ptr would keep the store alive until the rebuild ended; the join in the destructor
  // keeps the pointer valid.
  if (rebuild) store->rebuild_ = std::thread([raw = store.get()] { raw->rebuild_index(); });
  return store;
}

Store::Store(fs::path root, fs::path snapshots_root, platform::FileLock lock, LoadedIndex loaded)
    : root_(std::move(root)),
      snapshots_root_(std::move(snapshots_root)),
      lock_file_(std::move(lock)),
      index_(std::move(loaded.index)),
      degraded_(loaded.degraded) {}

// Joins the rebuild thread while the members it works on still exist; destroying a joinable
// std::thread would also end the program.
Store::~Store() { wait_for_rebuild(); }

void Store::wait_for_rebuild() {
  if (rebuild_.joinable() && rebuild_.get_id() != std::this_thread::get_id()) rebuild_.join();
}

// A hash that starts with "ab12" lies under {domain}/ab/, in a file named by the whole hash.
fs::path Store::blob_path(Domain domain, std::string_view sha1) const {
  return root_ / domain_folder(domain) / sha1.substr(0, 2) / sha1;
}

bool Store::degraded() const {
  std::lock_guard lock(mutex_);
  return degraded_;
}

StoreIndex Store::index() const {
  std::lock_guard lock(mutex_);
  return index_;
}

fs::path Store::incoming_path(Domain domain) const {
  return platform::temporary_path_beside(root_ / domain_folder(domain) / "incoming");
}

// The probe touches the disk, so it runs without the lock: two threads may both test a new folder,
// and the later answer is kept. Further calls for that folder reuse it.
bool Store::can_link_into(const fs::path& folder) {
  const auto key = content_folder_key(folder);
  {
    std::lock_guard lock(mutex_);
    if (auto it = link_tests_.find(key); it != link_tests_.end()) return it->second;
  }
  const bool linkable = platform::can_hard_link_into(root_ / "index.lock", folder);
  std::lock_guard lock(mutex_);
  link_tests_[key] = linkable;
  return linkable;
}

// The caller holds mutex_. Taking the same bytes again replaces the entry, so the file name is
// that of the latest source; a size that cannot be read is entered as 0. The index is only marked
// as changed, not written.
void Store::record_resource_locked(Domain domain, const std::string& sha1, const fs::path& source) {
  std::error_code ec;
  const auto size = fs::file_size(blob_path(domain, sha1), ec);
  index_.resources[sha1] = ResourceMeta{
      .domain = domain, .size = ec ? 0 : size, .file_name = lossy_text(source.filename())};
  changed_ = true;
}

// Returns the hash of the bytes that were stored, which differs from an earlier hash if the source
// changed meanwhile; adopt_file and place_mod compare it for that reason.
std::string Store::take_copy(Domain domain, const fs::path& source) {
  WriteGuard guard(*this);
  const auto known = sha1_of_file(source);
  if (!known) throw StoreError(fmt::format("Failed to read {}", source.string()));
  // A blob is trusted only when its bytes still match its name; a damaged one is replaced.
  if (sha1_of_file(blob_path(domain, *known)) == known) {
    std::lock_guard lock(mutex_);
    record_resource_locked(domain, *known, source);
    return *known;
  }
  std::error_code ec;
  fs::create_directories(root_ / domain_folder(domain), ec);
  const auto temp = incoming_path(domain);
  const auto fail = [&](const std::string& reason) -> std::string {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw StoreError(fmt::format("Failed to store {}: {}", source.string(), reason));
  };
  if (!fs::copy_file(source, temp, ec) || ec) return fail(ec.message());
  // The name comes from the bytes that were copied, not from the earlier read of the source.
  const auto sha1 = sha1_of_file(temp);
  if (!sha1) return fail("the copy cannot be read");
  commit_incoming(domain, temp, *sha1, source);
  return *sha1;
}

fs::path Store::existing_blob(Domain domain, std::string_view sha1) const {
  // Checked before the path is built, so text such as "../x" cannot lead out of the store. After
  // that only the blob's presence is tested, not its bytes.
  if (!is_sha1_text(sha1)) throw StoreError(fmt::format("{} is not a blob name", sha1));
  auto blob = blob_path(domain, sha1);
  if (!fs::is_regular_file(blob)) {
    throw StoreError(fmt::format("Blob {} is missing from the store {}", sha1, root_.string()));
  }
  return blob;
}

platform::LinkOutcome Store::place_blob(Domain domain, std::string_view sha1,
                                        const fs::path& destination) {
  WriteGuard guard(*this);
  const auto blob = existing_blob(domain, sha1);
  std::error_code ec;
  fs::create_directories(destination.parent_path(), ec);
  try {
    const auto outcome = platform::hard_link_or_copy(blob, destination);
    if (outcome == platform::LinkOutcome::kCopied) make_writable(destination);
    return outcome;
  } catch (const platform::PlatformError& e) {
    throw StoreError(e.what());
  }
}

// The player may delete or rename a content file while it is moved in: a name that is gone by
// the time the link would replace it stays gone.
bool Store::relink_to_blob(Domain domain, std::string_view sha1, const fs::path& file) {
  const auto blob = existing_blob(domain, sha1);
  try {
    // An empty outcome means the file's name was gone; it compares unequal to kCopied, so no mode
    // is changed and the answer is false.
    const auto outcome = platform::hard_link_or_copy_over(blob, file);
    if (outcome == platform::LinkOutcome::kCopied) make_writable(file);
    return outcome.has_value();
  } catch (const platform::PlatformError& e) {
    throw StoreError(e.what());
  }
}

// Tries the ways in order of cost: the file already is the blob, a link to an intact blob replaces
// it, a file with several names is copied in first, and last the file's own inode becomes the blob
// without its bytes being copied.
AdoptOutcome Store::adopt_file(Domain domain, const fs::path& file) {
  WriteGuard guard(*this);
  const auto sha1 = sha1_of_file(file);
  if (!sha1) throw StoreError(fmt::format("Failed to read {}", file.string()));
  const auto blob = blob_path(domain, *sha1);
  std::error_code ec;
  if (fs::is_regular_file(blob) && fs::equivalent(blob, file, ec)) {
    return AdoptOutcome::kAlreadyLinked;
  }
  if (sha1_of_file(blob) == sha1) {
    if (!can_link_into(file.parent_path())) return AdoptOutcome::kUnlinkable;
    return relink_to_blob(domain, *sha1, file) ? AdoptOutcome::kPlaced : AdoptOutcome::kGone;
  }
  // A file with other names (a link the player made to a file elsewhere) is copied in, so
  // those names keep their file and its mode; only this name becomes a link to the blob.
  if (fs::hard_link_count(file, ec) != 1) {
    if (!can_link_into(file.parent_path())) return AdoptOutcome::kUnlinkable;
    if (take_copy(domain, file) != *sha1) {
      throw StoreError(fmt::format("{} changed while it was moved into the store", file.string()));
    }
    return relink_to_blob(domain, *sha1, file) ? AdoptOutcome::kPlaced : AdoptOutcome::kGone;
  }
  fs::create_directories(blob.parent_path(), ec);
  const auto temp = incoming_path(domain);
  try {
    if (platform::hard_link_or_copy(file, temp) == platform::LinkOutcome::kCopied) {
      fs::remove(temp, ec);
      return AdoptOutcome::kUnlinkable;
    }
  } catch (const platform::PlatformError& e) {
    throw StoreError(e.what());
  }
  // Both temp and file name one inode, so this makes the file in the content folder read-only too.
  fs::permissions(temp, kBlobPerms, ec);
  // The file may have changed between the hash and the link: the blob is named by what the
  // linked inode holds now that nobody can write to it any more.
  const auto linked = sha1_of_file(temp);
  if (linked != sha1) {
    fs::remove(temp, ec);
    throw StoreError(fmt::format("{} changed while it was moved into the store", file.string()));
  }
  fs::rename(temp, blob, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw StoreError(fmt::format("Failed to store {}: {}", file.string(), ec.message()));
  }
  std::lock_guard lock(mutex_);
  record_resource_locked(domain, *sha1, file);
  return AdoptOutcome::kPlaced;
}

void Store::commit_incoming(Domain domain, const fs::path& incoming, const std::string& sha1,
                            const fs::path& file_name, BlobFlush flush) {
  const auto blob = blob_path(domain, sha1);
  std::error_code ec;
  // A blob already there may be one that a killed launcher named without flushing it: it is
  // flushed like a new one (at once, or with the others), which costs nothing when it is.
  const bool intact = sha1_of_file(blob) == sha1;
  const fs::path& flushed = intact ? blob : incoming;
  if (intact) {
    fs::remove(incoming, ec);
  } else {
    fs::permissions(incoming, kBlobPerms, ec);
    fs::create_directories(blob.parent_path(), ec);
  }
  // The mode and the flush come before the rename, so with kNow the new blob's name appears only
  // after its bytes were synced.
  if (flush == BlobFlush::kNow) {
    platform::sync_file(flushed);
  } else {
    platform::start_write_back(flushed);
  }
  if (!intact) {
    fs::rename(incoming, blob, ec);
    if (ec) {
      std::error_code ignored;
      fs::remove(incoming, ignored);
      throw StoreError(fmt::format("Failed to store {}: {}", file_name.string(), ec.message()));
    }
  }
  // Entered after the rename, because unflushed_blobs drops paths that do not exist, and before
  // the resource is recorded, so that an index naming the blob is written after its flush. The two
  // mutexes are not nested here: write_index_locked takes new_blobs_mutex_ while mutex_ is held,
  // and the opposite nesting could deadlock.
  if (flush == BlobFlush::kDeferred) {
    std::lock_guard lock(new_blobs_mutex_);
    new_blobs_.insert(blob);
  }
  std::lock_guard lock(mutex_);
  record_resource_locked(domain, sha1, file_name);
}

std::optional<std::string> Store::blob_for_hash(Domain domain, const fs::path& file) {
  try {
    return take_copy(domain, file);
  } catch (const StoreError& e) {
    store_log().warn("Failed to take {} into the store: {}", file.string(), e.what());
    return std::nullopt;
  }
}

Store::Unflushed Store::unflushed_blobs() {
  Unflushed unflushed;
  {
    std::lock_guard lock(new_blobs_mutex_);
    unflushed.blobs.assign(new_blobs_.begin(), new_blobs_.end());
  }
  // A blob that a sweep has removed since needs no flush.
  std::error_code ec;
  std::erase_if(unflushed.blobs, [&](const fs::path& blob) {
    if (fs::exists(blob, ec)) return false;
    std::lock_guard lock(new_blobs_mutex_);
    new_blobs_.erase(blob);
    return true;
  });
  // The set drops repeats: two blobs under {domain}/ab and one under {domain}/cd insert six paths
  // but leave three folders to flush.
  std::set<fs::path> folders;
  for (const auto& blob : unflushed.blobs) {
    folders.insert(blob.parent_path());                // {domain}/{xx}: the blob's name
    folders.insert(blob.parent_path().parent_path());  // {domain}: {xx} when it was made
  }
  unflushed.folders.assign(folders.begin(), folders.end());
  return unflushed;
}

void Store::blobs_flushed(const std::vector<fs::path>& blobs) {
  std::lock_guard lock(new_blobs_mutex_);
  for (const auto& blob : blobs) new_blobs_.erase(blob);
}

void Store::flush_new_blobs() {
  const auto unflushed = unflushed_blobs();
  if (unflushed.blobs.empty()) return;
  try {
    // If this throws, the blobs stay in new_blobs_ and the next index write tries them again.
    platform::flush_files(unflushed.blobs, unflushed.folders);
  } catch (const platform::PlatformError& e) {
    throw StoreError(e.what());
  }
  blobs_flushed(unflushed.blobs);
}

void Store::write_index_locked() {
  flush_new_blobs();
  write_store_index(root_, index_);
  changed_ = false;
}

// The caller holds mutex_. A degraded store keeps its changes in memory. A failed write is logged,
// not thrown, so pin and unpin return normally and changed_ stays set for a later flush.
void Store::update_index_locked() {
  if (degraded_) return;
  try {
    write_index_locked();
  } catch (const StoreError& e) {
    store_log().error("Failed to write store index in {}: {}", root_.string(), e.what());
  }
}

void Store::pin(const std::string& key, const std::vector<std::string>& sha1s) {
  std::lock_guard lock(mutex_);
  index_.pins[key].insert(sha1s.begin(), sha1s.end());
  changed_ = true;
  update_index_locked();
}

// An unknown key is no error, and the index is written either way.
void Store::unpin(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (index_.pins.erase(key) > 0) changed_ = true;
  update_index_locked();
}

// The match is on plain text: "12" also matches a key that starts with "123", so a prefix must end
// in a separator to mean one owner.
void Store::unpin_prefix(const std::string& prefix) {
  std::lock_guard lock(mutex_);
  std::erase_if(index_.pins, [&](const auto& entry) { return entry.first.starts_with(prefix); });
  changed_ = true;
  update_index_locked();
}

// Changes the index in memory only; the change reaches the disk with the next index write, such as
// flush.
void Store::forget_dir(const fs::path& folder) {
  const auto key = content_folder_key(folder.lexically_normal());
  std::lock_guard lock(mutex_);
  if (std::erase_if(index_.snapshots,
                    [&](const auto& entry) { return entry.first.starts_with(key); }) > 0) {
    changed_ = true;
  }
}

void Store::flush() {
  std::lock_guard lock(mutex_);
  if (!changed_) return;
  if (degraded_) return;
  try {
    write_index_locked();
  } catch (const StoreError& e) {
    store_log().error("Failed to flush store index in {}: {}", root_.string(), e.what());
  }
}

// Counts the writes under way and excludes none: mutex_ is held just for the increment, so guards
// may nest, as when adopt_file calls take_copy and adds a second count.
Store::WriteGuard::WriteGuard(Store& store) : store_(store) {
  std::lock_guard lock(store_.mutex_);
  ++store_.active_writes_;
}

Store::WriteGuard::~WriteGuard() {
  std::lock_guard lock(store_.mutex_);
  --store_.active_writes_;
}

}  // namespace fernwick::store
