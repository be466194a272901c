#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/debounce.h"
#include "core/event_sink.h"
#include "installations/content/content_kind.h"

namespace fernwick::installations::content {

/// How long after the first change of a burst the folder's change event goes out.
inline constexpr std::chrono::milliseconds kChangeEventDelay{500};

/// The folder watchers of one content kind, at most one per installation. A change of a content
/// file of the kind emits the kind's change event with the installation id once, 500 ms after
/// the first change of a burst. The delay runs on a timer of the runtime given with the watch: no
/// event goes out once the watch is removed or replaced, nor once that runtime has stopped.
class ContentWatchers {
 public:
  explicit ContentWatchers(const ContentKind& kind) : kind_(kind) {}
  ~ContentWatchers();
  ContentWatchers(const ContentWatchers&) = delete;
  ContentWatchers& operator=(const ContentWatchers&) = delete;

  /// Watches `folder` (created when missing) for the installation, replacing its earlier
  /// watcher; its events are emitted from `executor`. Throws ContentError with the folder's or
  /// the watcher's error text.
  void watch(const std::string& installation_id, const std::filesystem::path& folder,
             std::shared_ptr<EventSink> events, asio::any_io_executor executor);
  /// Stops the installation's watcher; no event of it starts after this returns. Nothing when
  /// there is none.
  void unwatch(const std::string& installation_id);

  /// The watchers of each kind for the whole process.
  static ContentWatchers& of(const ContentKind& kind);

 private:
  struct Watch;
  const ContentKind& kind_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Watch>> watches_;
};

}  // namespace fernwick::installations::content
