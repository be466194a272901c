#include "platform/opener.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/log.h"
#include "platform/child_spawn.h"
#include "platform/platform_error.h"

namespace fernwick::platform {
namespace {

std::atomic<Opener*> replacement_opener{nullptr};

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

/// Who hears how a hand-over to xdg-open went.
struct Watch {
  Opener::Failed failed;
  Opener::Answered answered;  ///< called once, at most `patience` after the start
  std::chrono::milliseconds patience{0};
};

/// Whether `pid` ended within `patience` (it is not reaped). False also when that cannot be
/// watched.
bool ends_within(pid_t pid, std::chrono::milliseconds patience) {
  // glibc 2.36 declares pidfd_open without C linkage for C++; the system call is the same.
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return false;
  pollfd ended{handle, POLLIN, 0};
  const bool done = ::poll(&ended, 1, static_cast<int>(patience.count())) == 1;
  ::close(handle);
  return done;
}

void xdg_open(const std::string& target, Watch watch = {}) {
  // Without a desktop session xdg-open has no file manager or browser to hand the target to;
  // say so at once instead of failing later where nobody hears it.
  if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) {
    throw PlatformError(fmt::format("No desktop session to open {} in", target));
  }
  Command command;
  command.program = "xdg-open";
  command.args = {target};
  command.stdout_mode = Output::kNull;
  command.stderr_mode = Output::kNull;
  const auto child = detail::spawn_child(command, false);
  // xdg-open may wait for the application it starts; never hold a caller for that.
  std::thread([pid = child.pid, target, watch = std::move(watch)]() mutable {
    if (watch.answered && !ends_within(pid, watch.patience)) {
      std::exchange(watch.answered, {})(std::nullopt);
    }
    int raw = 0;
    if (::waitpid(pid, &raw, 0) != pid) {
      if (watch.answered) watch.answered(std::nullopt);
      return;
    }
    const auto status = detail::decode_wait_status(raw);
    if (status.success()) {
      if (watch.answered) watch.answered(std::nullopt);
      return;
    }
    log::logger("platform::opener")
        .warn("xdg-open {} exited with code {} (signal {})", target, status.code, status.signal);
    const std::string why = fmt::format("xdg-open exited with code {}", status.code);
    if (watch.failed) watch.failed(why);
    if (watch.answered) watch.answered(why);
  }).detach();
}

/// An absolute path can never be mistaken for an option of xdg-open.
std::filesystem::path absolute_path(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute;
}

}  // namespace

void XdgOpener::open_path(const std::filesystem::path& path) {
  xdg_open(absolute_path(path).string());
}

void XdgOpener::open_url(const std::string& url) { xdg_open(url); }

void XdgOpener::open_url_watched(const std::string& url, Failed failed) {
  xdg_open(url, {.failed = std::move(failed)});
}

void XdgOpener::open_url_answered(const std::string& url, std::chrono::milliseconds patience,
                                  Answered answered) {
  xdg_open(url, {.answered = std::move(answered), .patience = patience});
}

void XdgOpener::reveal_file(const std::filesystem::path& file) {
  xdg_open(absolute_path(file).parent_path().string());
}

void RecordingOpener::open_path(const std::filesystem::path& path) {
  record("open_path", path.string());
}

void RecordingOpener::open_url(const std::string& url) { record("open_url", url); }

void RecordingOpener::reveal_file(const std::filesystem::path& file) {
  record("reveal_file", file.string());
}

std::vector<RecordingOpener::Call> RecordingOpener::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void RecordingOpener::record(std::string action, std::string target) {
  std::lock_guard lock(mutex_);
  calls_.push_back({std::move(action), std::move(target)});
}

Opener& opener() {
  if (Opener* replacement = replacement_opener.load()) return *replacement;
  static XdgOpener desktop;
  return desktop;
}

void set_opener(Opener* replacement) { replacement_opener.store(replacement); }

}  // namespace fernwick::platform
