/*
 * Turns changes in a content folder into one delayed event per burst. The directory watcher
 * reports changed names, names of the kind trigger the debounce, and the debounce emits the event
 * from the given executor. The mutex guards the map of watches, and a watch taken out of it is
 * destroyed after the mutex is released, except in the destructor.
 */
#include "installations/content/content_watchers.h"

#include <algorithm>

#include "installations/content/content_folder_ops.h"
#include "platform/dir_watcher.h"
#include "platform/platform_error.h"
#include "serde/json.h"

namespace fernwick::installations::content {

// The debounce is shared with the watcher's callback. It may still be null if watch() fails early.
struct ContentWatchers::Watch {
  std::shared_ptr<Debounce> debounce;
  std::unique_ptr<platform::DirWatcher> watcher;

  // The watcher first, so that no change reaches the debounce once it stops.
  ~Watch() {
    watcher.reset();
    if (debounce) debounce->stop();
  }
};

ContentWatchers::~ContentWatchers() {
  std::lock_guard lock(mutex_);
  watches_.clear();
}

void ContentWatchers::watch(const std::string& installation_id, const std::filesystem::path& folder,
                            std::shared_ptr<EventSink> events, asio::any_io_executor executor) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw ContentError(ec.message());
  {
    // Declared before the lock, so it is destroyed after the unlock and stopping the old watcher
    // does not hold up other installations.
    std::shared_ptr<Watch> old;
    std::lock_guard lock(mutex_);
    if (auto it = watches_.find(installation_id); it != watches_.end()) {
      // The old watch goes before the new one exists, so a failure below leaves the installation
      // unwatched.
      old = std::move(it->second);
      watches_.erase(it);
    }
  }
  auto watch = std::make_shared<Watch>();
  watch->debounce = Debounce::create(
      std::move(executor), kChangeEventDelay,
      [events = std::move(events), event = kind_.change_event,
       payload = serde::to_json(installation_id)] { events->emit(event, payload); });
  try {
    watch->watcher = std::make_unique<platform::DirWatcher>(
        folder, [debounce = watch->debounce, &kind = kind_](const std::vector<std::string>& names) {
          // Writing a cache file such as .mod_cache.json does not match, so a listing that updates
          // it causes no event.
          if (std::ranges::any_of(names, [&](const auto& n) { return kind.matches(n); })) {
            debounce->trigger();
          }
        });
  } catch (const platform::PlatformError& e) {
    throw ContentError(e.what());
  }
  // Another call for the same installation may have filled the slot while the mutex was free; its
  // watch is replaced and destroyed after the unlock.
  std::shared_ptr<Watch> replaced;
  std::lock_guard lock(mutex_);
  auto& slot = watches_[installation_id];
  replaced = std::move(slot);
  slot = std::move(watch);
}

void ContentWatchers::unwatch(const std::string& installation_id) {
  std::shared_ptr<Watch> old;
  std::lock_guard lock(mutex_);
  if (auto it = watches_.find(installation_id); it != watches_.end()) {
    old = std::move(it->second);
    watches_.erase(it);
  }
}

// Compares addresses, so pass one of the three constants; any other object gets the shader pack
// watchers.
ContentWatchers& ContentWatchers::of(const ContentKind& kind) {
  static ContentWatchers mods(kMods), packs(kResourcePacks), shaders(kShaderPacks);
  if (&kind == &kMods) return mods;
  if (&kind == &kResourcePacks) return packs;
  return shaders;
}

}  // namespace fernwick::installations::content
