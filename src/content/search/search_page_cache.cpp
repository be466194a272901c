/*
 * Derives a 64-bit key from a search and keeps result pages under such keys in a bounded,
 * mutex-guarded store. The map holds the pages, the deque their insertion order and bytes_ their
 * summed cost; the three must change together under the lock.
 */
#include "content/search/search_page_cache.h"

#include "content/search/sip_hasher.h"
#include "serde/json.h"

namespace fernwick::content::search {
namespace {

// The end byte keeps neighbouring texts apart: "ab", "c" and "a", "bc" would otherwise feed the
// same bytes. 0xFF never occurs in valid UTF-8.
void write_text(SipHasher13& hasher, std::string_view text) {
  hasher.write(text);
  hasher.write_u8(0xFF);
}

void write_optional(SipHasher13& hasher, const std::optional<std::string>& text) {
  hasher.write_u64(text ? 1 : 0);
  if (text) write_text(hasher, *text);
}

void write_list(SipHasher13& hasher, const std::vector<std::string>& texts) {
  hasher.write_u64(texts.size());
  for (const auto& text : texts) write_text(hasher, text);
}

}  // namespace

std::uint64_t search_cache_key(std::string_view provider_name,
                               const providers::ModificationSearchRequest& request) {
  SipHasher13 hasher;
  write_text(hasher, provider_name);
  write_text(hasher, request.project_type);
  hasher.write_u64(request.offset);
  hasher.write_u64(request.page_size);
  write_optional(hasher, request.search_filter);
  write_optional(hasher, request.game_version);
  write_optional(hasher, request.modloader);
  write_optional(hasher, request.sort);
  write_list(hasher, request.categories);
  write_list(hasher, request.excluded_categories);
  return hasher.finish();
}

std::size_t search_page_bytes(const providers::ModificationSearchPage& page) {
  return serde::to_json(page).size();
}

std::optional<providers::ModificationSearchPage> SearchPageCache::find(std::uint64_t key) const {
  std::lock_guard lock(mutex_);
  const auto found = pages_.find(key);
  if (found == pages_.end()) return std::nullopt;
  return found->second.page;
}

void SearchPageCache::store(std::uint64_t key, const providers::ModificationSearchPage& page) {
  // Measured before locking, so other threads do not wait while the page is serialised.
  const std::size_t size = search_page_bytes(page);
  std::lock_guard lock(mutex_);
  const auto found = pages_.find(key);
  // With the default budget of 32 MiB the limit is 4 MiB; a page of exactly that size is still
  // kept.
  if (size > byte_budget_ / 8) {
    if (found != pages_.end()) {
      bytes_ -= found->second.bytes;
      pages_.erase(found);
      // A key left behind in order_ would make evict_front look up a page that is gone.
      std::erase(order_, key);
    }
    return;
  }
  if (found != pages_.end()) {
    bytes_ = bytes_ - found->second.bytes + size;
    found->second = Entry{page, size};
  } else {
    pages_.emplace(key, Entry{page, size});
    order_.push_back(key);
    bytes_ += size;
  }
  while (order_.size() > capacity_ || bytes_ > byte_budget_) evict_front();
}

std::size_t SearchPageCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

// The caller holds mutex_ and order_ is not empty.
void SearchPageCache::evict_front() {
  const auto oldest = pages_.find(order_.front());
  bytes_ -= oldest->second.bytes;
  pages_.erase(oldest);
  order_.pop_front();
}

SearchPageCache& search_page_cache() {
  static SearchPageCache cache;
  return cache;
}

}  // namespace fernwick::content::search
