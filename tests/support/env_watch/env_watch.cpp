// Preloaded into the launcher (LD_PRELOAD) by the window tests: notes in the file FW_ENV_LOG,
// one line each, what a process finds of the variables FW_ENV_WATCH names (comma-separated)
// as it starts, and every change of its environment (a call that leaves it as it was is none)
// with the number of threads the process then ran:
//   start PROGRAM NAME=VALUE|NAME unset ...
//   change PROGRAM CALL NAME threads=N
// The preload reaches the programs the process starts too; PROGRAM tells them apart.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::string program_name() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "?";
  const std::string_view whole(path, static_cast<std::size_t>(length));
  return std::string(whole.substr(whole.rfind('/') + 1));
}

int thread_count() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[4096];
  const ssize_t length = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (length <= 0) return -1;
  text[length] = '\0';
  const char* field = std::strstr(text, "\nThreads:");
  return field == nullptr ? -1 : std::atoi(field + 9);
}

// One write per line, appended: the processes of a test share the file.
void note(const std::string& line) {
  static const auto real_getenv = next<char* (*)(const char*)>("getenv");
  const char* log = real_getenv("FW_ENV_LOG");
  if (log == nullptr) return;
  const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
}

void note_change(const char* call, std::string_view name) {
  note("change " + program_name() + " " + call + " " + std::string(name) +
       " threads=" + std::to_string(thread_count()));
}

__attribute__((constructor)) void note_start() {
  const char* watched = std::getenv("FW_ENV_WATCH");
  if (watched == nullptr) return;
  std::string line = "start " + program_name();
  std::string_view names(watched);
  while (!names.empty()) {
    const auto comma = names.find(',');
    const std::string name(names.substr(0, comma));
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    const char* value = std::getenv(name.c_str());
    line += value == nullptr ? " " + name + " unset" : " " + name + "=" + value;
  }
  note(line);
}

}  // namespace

extern "C" int setenv(const char* name, const char* value, int overwrite) {
  static const auto real = next<int (*)(const char*, const char*, int)>("setenv");
  if (overwrite != 0 || std::getenv(name) == nullptr) note_change("setenv", name);
  return real(name, value, overwrite);
}

extern "C" int unsetenv(const char* name) {
  static const auto real = next<int (*)(const char*)>("unsetenv");
  if (std::getenv(name) != nullptr) note_change("unsetenv", name);
  return real(name);
}

extern "C" int putenv(char* text) {
  static const auto real = next<int (*)(char*)>("putenv");
  const std::string_view whole = text;
  note_change("putenv", whole.substr(0, whole.find('=')));
  return real(text);
}

extern "C" int clearenv() {
  static const auto real = next<int (*)()>("clearenv");
  note_change("clearenv", "");
  return real();
}
