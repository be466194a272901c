/*
 * Reports changed names in a folder by turning inotify events into batches for a handler. The
 * constructor opens the inotify descriptor and an eventfd, adds the watch and only then starts the
 * thread, which sleeps in poll on both descriptors. The destructor writes to the eventfd to wake
 * it, joins it and then closes both. The join also waits for a handler call in progress, so the
 * handler must not destroy its own watcher.
 */
#include "platform/dir_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "platform/platform_error.h"

namespace fernwick::platform {

struct DirWatcher::State {
  int inotify = -1;
  int stop = -1;
  Handler handler;
  std::thread thread;

  void run() {
    std::array<pollfd, 2> fds{pollfd{inotify, POLLIN, 0}, pollfd{stop, POLLIN, 0}};
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    while (true) {
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Stop is looked at before the changes, so events still queued at that moment are not
      // reported.
      if (fds[1].revents != 0) return;
      const auto length = ::read(inotify, buffer.data(), buffer.size());
      if (length <= 0) continue;
      std::vector<std::string> names;
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
        // The name is padded with NULs, so it is read as a C string rather than by len; events
        // about the folder itself carry no name.
        if (event->len > 0) names.emplace_back(event->name);
        // Records vary in size: a 16-byte header with len 16 moves the offset by 32.
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      if (!names.empty()) handler(names);
    }
  }
};

DirWatcher::DirWatcher(const std::filesystem::path& folder, Handler handler)
    : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  // A constructor that throws gets no destructor call, so the descriptors opened so far are closed
  // here.
  const auto fail = [&](int error) {
    if (state_->inotify >= 0) ::close(state_->inotify);
    if (state_->stop >= 0) ::close(state_->stop);
    throw PlatformError(
        fmt::format("Failed to watch {}: {}", folder.string(), std::strerror(error)));
  };
  state_->inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (state_->inotify < 0) fail(errno);
  state_->stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state_->stop < 0) fail(errno);
  constexpr uint32_t kChanges =
      IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (::inotify_add_watch(state_->inotify, folder.c_str(), kChanges | IN_ONLYDIR) < 0) {
    fail(errno);
  }
  state_->thread = std::thread([state = state_.get()] { state->run(); });
}

DirWatcher::~DirWatcher() {
  const uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(state_->stop, &one, sizeof one);
  state_->thread.join();
  ::close(state_->inotify);
  ::close(state_->stop);
}

}  // namespace fernwick::platform
