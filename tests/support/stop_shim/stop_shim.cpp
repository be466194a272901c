// Preloaded into the launcher (LD_PRELOAD) by the kill tests: stops the whole process with
// SIGSTOP at the point FW_STOP_AT names, once, so that the test kills it exactly there.
//   flush:N:PART          before the Nth flush of a file whose path holds PART: an fdatasync,
//                         or a sync_file_range that waits for the bytes to be written
//   rename-before:SUFFIX  before a rename onto a path that ends with SUFFIX
//   rename-after:SUFFIX   after such a rename
//   remove-after:SUFFIX   after a remove or unlink of a path that ends with SUFFIX
//
// FW_HOLD_AT (POINT=FIFO, up to four joined by ";", each POINT a rename-before, rename-after or
// remove-after as above, or open-before:SUFFIX, before an open of a path that ends with SUFFIX)
// holds only the calling thread there, once per point, while the rest of the launcher runs on: the thread opens FIFO for reading, which waits for the test to open it
// for writing (so the test knows the point is reached), and goes on when the test closes it.
// Without either variable every call goes straight to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct StopPoint {
  std::string call;
  std::string argument;
};

StopPoint parse_point(std::string_view value) {
  const auto colon = value.find(':');
  if (colon == std::string_view::npos) return StopPoint{};
  return StopPoint{std::string(value.substr(0, colon)), std::string(value.substr(colon + 1))};
}

const StopPoint& stop_point() {
  static const StopPoint point = [] {
    const char* text = std::getenv("FW_STOP_AT");
    return text == nullptr ? StopPoint{} : parse_point(text);
  }();
  return point;
}

struct HoldPoint {
  StopPoint point;
  std::string fifo;
  std::atomic<bool> used{false};
};

constexpr std::size_t kMostHolds = 4;

// The points of FW_HOLD_AT, read once; unused slots have no call.
std::array<HoldPoint, kMostHolds>& hold_points() {
  static std::array<HoldPoint, kMostHolds> points;
  static const bool parsed = [] {
    const char* text = std::getenv("FW_HOLD_AT");
    std::string_view rest = text == nullptr ? std::string_view() : std::string_view(text);
    for (auto& slot : points) {
      if (rest.empty()) break;
      const auto end = rest.find(';');
      const std::string_view entry = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      const auto equals = entry.find('=');
      if (equals == std::string_view::npos) continue;
      slot.point = parse_point(entry.substr(0, equals));
      slot.fifo = std::string(entry.substr(equals + 1));
    }
    return true;
  }();
  static_cast<void>(parsed);
  return points;
}

// Whether `path` ends with `suffix`, read byte by byte: the sanitizers' runtime opens files too
// (its symbolizer, as a report is written), with paths in memory of its own that a checked read
// (strlen, memcmp, instrumented code) takes for a fault, which would end in a report written
// from inside a report.
bool ends_with(const char* path, const std::string& suffix) {
  if (path == nullptr) return false;
  std::size_t length = 0;
  while (path[length] != '\0') ++length;
  if (length < suffix.size()) return false;
  const char* tail = path + (length - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (tail[i] != suffix[i]) return false;
  }
  return true;
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using OpenCall = int (*)(const char*, int, ...);

OpenCall real_open() {
  static const auto real = next<OpenCall>("open");
  return real;
}

// Waits for the test to open the point's FIFO and to close it again.
void hold_at(const char* call, const char* path) {
  if (path == nullptr) return;
  for (auto& hold : hold_points()) {
    if (hold.point.call != call || !ends_with(path, hold.point.argument)) continue;
    if (hold.used.exchange(true)) continue;
    const int fd = real_open()(hold.fifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char byte;
    while (::read(fd, &byte, 1) > 0) {
    }
    ::close(fd);
  }
}

std::atomic<bool> stopped{false};

// Sent to the calling thread, the stop takes hold as the call returns, before the thread goes
// on; sent to the process, another thread might take it while this one runs on.
void stop_once() {
  if (!stopped.exchange(true)) ::raise(SIGSTOP);
}

bool names(const char* path, const std::string& call) {
  const auto& point = stop_point();
  return point.call == call && ends_with(path, point.argument);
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
  hold_at("rename-before", to);
  const int result = real(from, to);
  if (names(to, "rename-after")) stop_once();
  hold_at("rename-after", to);
  return result;
}

extern "C" int unlink(const char* path) {
  static const auto real = next<int (*)(const char*)>("unlink");
  const int result = real(path);
  if (names(path, "remove-after")) stop_once();
  hold_at("remove-after", path);
  return result;
}

extern "C" int remove(const char* path) {
  static const auto real = next<int (*)(const char*)>("remove");
  const int result = real(path);
  if (names(path, "remove-after")) stop_once();
  hold_at("remove-after", path);
  return result;
}

extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  hold_at("open-before", path);
  return real_open()(path, flags, mode);
}
