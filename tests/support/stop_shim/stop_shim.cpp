// Preloaded into the launcher (LD_PRELOAD) by the kill tests: stops the whole process with
// SIGSTOP at the point FW_STOP_AT names, once, so that the test kills it exactly there.
//   flush:N:PART          before the Nth flush of a file whose path holds PART: an fdatasync,
//                         or a sync_file_range that waits for the bytes to be written
//   rename-before:SUFFIX  before a rename onto a path that ends with SUFFIX
//   rename-after:SUFFIX   after such a rename
//   remove-after:SUFFIX   after a remove or unlink of a path that ends with SUFFIX
// Without FW_STOP_AT every call goes straight to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct StopPoint {
  std::string call;
  std::string argument;
};

const StopPoint& stop_point() {
  static const StopPoint point = [] {
    const char* text = std::getenv("FW_STOP_AT");
    if (text == nullptr) return StopPoint{};
    const std::string_view value(text);
    const auto colon = value.find(':');
    if (colon == std::string_view::npos) return StopPoint{};
    return StopPoint{std::string(value.substr(0, colon)), std::string(value.substr(colon + 1))};
  }();
  return point;
}

std::atomic<bool> stopped{false};

// Sent to the calling thread, the stop takes hold as the call returns, before the thread goes
// on; sent to the process, another thread might take it while this one runs on.
void stop_once() {
  if (!stopped.exchange(true)) ::raise(SIGSTOP);
}

bool names(const char* path, const std::string& call) {
  const auto& point = stop_point();
  return point.call == call && path != nullptr && std::string_view(path).ends_with(point.argument);
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The path of an open descriptor, "" when it cannot be read.
std::string path_of(int fd) {
  char path[4096];
  const auto link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

void stop_at_flush(int fd) {
  static std::atomic<long> calls{0};
  const auto& point = stop_point();
  if (point.call != "flush") return;
  const auto colon = point.argument.find(':');
  const long nth = std::atol(point.argument.substr(0, colon).c_str());
  const auto part = colon == std::string::npos ? "" : point.argument.substr(colon + 1);
  if (path_of(fd).find(part) != std::string::npos && ++calls == nth) stop_once();
}

}  // namespace

extern "C" int fdatasync(int fd) {
  static const auto real = next<int (*)(int)>("fdatasync");
  stop_at_flush(fd);
  return real(fd);
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
  static const auto real = next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
  if (flags & SYNC_FILE_RANGE_WAIT_AFTER) stop_at_flush(fd);
  return real(fd, offset, count, flags);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  if (names(to, "rename-before")) stop_once();
  const int result = real(from, to);
  if (names(to, "rename-after")) stop_once();
  return result;
}

extern "C" int unlink(const char* path) {
  static const auto real = next<int (*)(const char*)>("unlink");
  const int result = real(path);
  if (names(path, "remove-after")) stop_once();
  return result;
}

extern "C" int remove(const char* path) {
  static const auto real = next<int (*)(const char*)>("remove");
  const int result = real(path);
  if (names(path, "remove-after")) stop_once();
  return result;
}
