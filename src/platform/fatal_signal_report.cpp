/*
 * Leaves a small text report when a fatal signal ends the process. install_fatal_signal_report
 * copies the paths and the preamble into static buffers, sets up an alternate stack and only then
 * installs the handler, which can therefore work without allocating. On a signal, on_fatal_signal
 * lets the first arrival write the report, restores the default action and lets the signal end the
 * process. The handling flag is not cleared again, so a process writes at most one report.
 */
#include "platform/fatal_signal_report.h"

#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/platform_error.h"

namespace fernwick::platform {

// The extern declaration in the header gives this array external linkage; a const at namespace
// scope would otherwise be private to this file.
const int kFatalSignals[kFatalSignalCount] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};

namespace {

// Everything the handler reads is prepared before it is installed: it may not allocate.
constexpr std::size_t kPathCapacity = 4096;
constexpr std::size_t kPreambleCapacity = 2048;
char report_path[kPathCapacity];
char temporary_path[kPathCapacity];
char preamble_text[kPreambleCapacity];
// Kept beside the text so that the handler need not measure it; an empty preamble writes nothing.
std::size_t preamble_length = 0;
std::atomic<bool> handling{false};

// A buffer that the handler fills with async-signal-safe formatting only.
struct Line {
  // Text beyond 96 bytes is cut off silently, since the handler has no way to grow the buffer.
  char text[96];
  std::size_t length = 0;

  void add(const char* part) {
    while (*part != '\0' && length < sizeof(text)) text[length++] = *part++;
  }
  // Digits come out lowest first and are copied backwards: 305 is collected as 5, 0, 3 and written
  // as "305". The do loop runs at least once, so 0 gives "0".
  void add_decimal(long long number) {
    char digits[24];
    std::size_t count = 0;
    const bool negative = number < 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive
    // counterpart does not fit the signed type.
    unsigned long long value = negative ? 0ULL - static_cast<unsigned long long>(number)
                                        : static_cast<unsigned long long>(number);
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    if (negative && length < sizeof(text)) text[length++] = '-';
    while (count > 0 && length < sizeof(text)) text[length++] = digits[--count];
  }
  void add_hex(std::uintptr_t number) {
    add("0x");
    // One byte takes two hexadecimal digits, so any address fits; 0x1f is collected as f, 1 and
    // then reversed.
    char digits[2 * sizeof(number)];
    std::size_t count = 0;
    do {
      digits[count++] = "0123456789abcdef"[number & 0xF];
      number >>= 4;
    } while (number != 0);
    while (count > 0 && length < sizeof(text)) text[length++] = digits[--count];
  }
};

// Repeats after a short write or an interruption; any other error gives up quietly, as the handler
// has nobody to tell.
void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Builds the whole line before writing it: "signal" and 11 become the 10 bytes "signal 11\n".
void write_line(int fd, const char* name, long long number) {
  Line line;
  line.add(name);
  line.add(" ");
  line.add_decimal(number);
  line.add("\n");
  write_all(fd, line.text, line.length);
}

void write_hex_line(int fd, const char* name, std::uintptr_t number) {
  Line line;
  line.add(name);
  line.add(" ");
  line.add_hex(number);
  line.add("\n");
  write_all(fd, line.text, line.length);
}

// Takes the program counter saved in the signal's machine context; 0 stands for no context or a
// processor not handled here.
std::uintptr_t faulting_instruction(void* context) {
  if (context == nullptr) return 0;
  const auto* machine = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(machine->uc_mcontext.pc);
#else
  (void)machine;
  return 0;
#endif
}

// The order matters: the temporary file is filled, synced and closed before the rename gives it
// the final name. When it cannot be opened, an earlier report stays as it was.
void write_report(int signal_number, const siginfo_t* info, void* context) {
  const int fd = ::open(temporary_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  write_all(fd, preamble_text, preamble_length);
  write_line(fd, "signal", signal_number);
  write_line(fd, "code", info != nullptr ? info->si_code : 0);
  write_hex_line(fd, "address",
                 info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
  write_hex_line(fd, "pc", faulting_instruction(context));
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  write_line(fd, "time", static_cast<long long>(now.tv_sec));
  ::fsync(fd);
  ::close(fd);
  ::rename(temporary_path, report_path);
}

// The signal being handled is blocked until this returns, so a raise from here stays pending and
// takes effect on return, by the default action restored before it. An abort() arrives with a code
// of 0 or below and needs that raise; a bad memory access has a positive code and simply faults
// again.
void on_fatal_signal(int signal_number, siginfo_t* info, void* context) {
  // A second fault while reporting (or in another thread at once) only ends the process.
  if (!handling.exchange(true)) write_report(signal_number, info, context);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  // Returning re-runs the faulting instruction, which now ends the process by the default
  // action; a signal that was sent rather than caused is sent again.
  if (info == nullptr || info->si_code <= 0) ::raise(signal_number);
}

// Refuses text that leaves no room for the closing NUL: a 4096-byte buffer takes at most 4095
// characters.
bool copy_text(char* destination, std::size_t capacity, std::string_view text) {
  if (text.size() >= capacity) return false;
  std::memcpy(destination, text.data(), text.size());
  destination[text.size()] = '\0';
  return true;
}

// The handler's own stack, so that a fault caused by an exhausted stack is reported too.
void use_alternate_stack() {
  // Static because the kernel goes on using the memory after this returns. sigaltstack applies to
  // the calling thread only.
  static std::unique_ptr<char[]> stack;
  if (stack) return;
  const std::size_t size = 64 * 1024;
  stack = std::make_unique<char[]>(size);
  stack_t alternate{};
  alternate.ss_sp = stack.get();
  alternate.ss_size = size;
  ::sigaltstack(&alternate, nullptr);
}

}  // namespace

std::string_view fatal_signal_name(int signal_number) {
  switch (signal_number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    default: return "SIGNAL";
  }
}

void install_fatal_signal_report(const std::filesystem::path& report_file,
                                 std::string_view preamble) {
  const std::string target = report_file.string();
  // Being in the same folder keeps both names on one file system, which rename needs; the suffix
  // leaves 4087 characters for the target itself.
  const std::string temporary = target + ".partial";
  if (!copy_text(report_path, kPathCapacity, target) ||
      !copy_text(temporary_path, kPathCapacity, temporary) ||
      !copy_text(preamble_text, kPreambleCapacity, preamble)) {
    throw PlatformError("Failed to prepare the crash report " + target + ": the path is too long");
  }
  preamble_length = preamble.size();
  use_alternate_stack();
  struct sigaction action {};
  action.sa_sigaction = &on_fatal_signal;
  // SA_SIGINFO selects the three-argument handler, and SA_ONSTACK moves it to the alternate stack;
  // without the latter, an exhausted stack would leave it nowhere to run.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kFatalSignals) ::sigaction(signal_number, &action, nullptr);
}

void remove_fatal_signal_report() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (const int signal_number : kFatalSignals) ::sigaction(signal_number, &fallback, nullptr);
}

}  // namespace fernwick::platform
