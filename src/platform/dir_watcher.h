#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fernwick::platform {

/// Watches the direct entries of one folder (not its sub-folders) on a thread of its own and
/// reports creations, modifications, renames and removals with the names they touched.
class DirWatcher {
 public:
  /// Called on the watcher's thread with the file names of one batch of changes.
  using Handler = std::function<void(const std::vector<std::string>& names)>;

  /// Starts watching; throws PlatformError ("Failed to watch {folder}: {reason}").
  DirWatcher(const std::filesystem::path& folder, Handler handler);
  /// Stops the thread; no handler call starts after this returns.
  ~DirWatcher();
  DirWatcher(const DirWatcher&) = delete;
  DirWatcher& operator=(const DirWatcher&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace fernwick::platform
