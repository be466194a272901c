#include "platform/child_spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/own_environment.h"
#include "platform/platform_error.h"

namespace fernwick::platform::detail {
namespace {

/// Owns the spawn attributes and file actions for one call.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    // The child starts with default signal handling and nothing blocked, whatever the runtime
    // set up for itself (asio and the shell ignore SIGPIPE, for example).
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }

  /// Makes the child the leader of a new process group.
  void own_process_group() {
    short flags = 0;
    posix_spawnattr_getflags(&attributes_, &flags);
    posix_spawnattr_setpgroup(&attributes_, 0);
    posix_spawnattr_setflags(&attributes_, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

/// The parent's and child's ends of one output pipe.
struct Pipe {
  int read = -1;
  int write = -1;
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> result;
  for (std::string& entry : environment_for_children()) {
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : overrides) replaced = replaced || key == name;
    if (!replaced) result.push_back(std::move(entry));
  }
  for (const auto& [key, value] : overrides) result.push_back(key + "=" + value);
  return result;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

/// Adds the file action for one output stream; answers the pipe the parent reads, if any.
int route_output(SpawnSetup& setup, Output mode, int target_fd, Pipe& pipe) {
  switch (mode) {
    case Output::kPipe: {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
      pipe = {ends[0], ends[1]};
      return posix_spawn_file_actions_adddup2(setup.actions(), pipe.write, target_fd);
    }
    case Output::kNull:
      return posix_spawn_file_actions_addopen(setup.actions(), target_fd, "/dev/null", O_WRONLY, 0);
    case Output::kInherit: return 0;
  }
  return 0;
}

/// Why the child could not enter `folder` (an errno value), or 0 when it can.
int folder_problem(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  if (::access(folder.c_str(), X_OK) != 0) return errno;
  return 0;
}

// The system reads each text up to its first NUL, so "/usr/bin/java\0/x" would start
// /usr/bin/java: a command holding one is never started.
void refuse_cut_texts(const Command& command) {
  auto cut = [](std::string_view text) { return text.find('\0') != std::string_view::npos; };
  bool any = cut(command.program) || (command.working_dir && cut(command.working_dir->native()));
  for (const auto& arg : command.args) any = any || cut(arg);
  for (const auto& [name, value] : command.env) any = any || cut(name) || cut(value);
  if (!any) return;
  std::string shown;
  for (char c : command.program) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  throw SpawnError(SpawnError::Cause::kProgram, EINVAL,
                   fmt::format("Failed to start {}: its command holds a NUL byte", shown));
}

}  // namespace

SpawnedChild spawn_child(const Command& command, bool force_pipes) {
  refuse_cut_texts(command);
  SpawnSetup setup;
  if (command.own_process_group) setup.own_process_group();
  Pipe out;
  Pipe err;
  auto fail = [&](int error, SpawnError::Cause cause) {
    for (int* fd : {&out.read, &out.write, &err.read, &err.write}) close_fd(*fd);
    // The system reports a working folder it cannot enter with the same code as a missing
    // program; the folder is looked at to tell the two apart.
    if (cause == SpawnError::Cause::kProgram && command.working_dir) {
      if (const int problem = folder_problem(*command.working_dir); problem != 0) {
        throw SpawnError(
            SpawnError::Cause::kWorkingFolder, problem,
            fmt::format("Failed to start {}: the working folder {} cannot be entered: {}",
                        command.program, command.working_dir->string(), std::strerror(problem)));
      }
    }
    throw SpawnError(cause, error,
                     fmt::format("Failed to start {}: {}", command.program, std::strerror(error)));
  };
  int error = posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
  if (error == 0) {
    error = route_output(setup, force_pipes ? Output::kPipe : command.stdout_mode, 1, out);
  }
  if (error == 0) {
    error = route_output(setup, force_pipes ? Output::kPipe : command.stderr_mode, 2, err);
  }
  // Only the three standard streams reach the child: a socket or file of ours that it kept
  // open (the page's bridge connections, when the child is the game) would outlive our end, and
  // a listening socket would keep a restarted launcher from binding.
  if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);
  if (error == 0 && command.working_dir) {
    error = posix_spawn_file_actions_addchdir_np(setup.actions(), command.working_dir->c_str());
  }
  if (error != 0) fail(error, SpawnError::Cause::kSetup);

  std::vector<std::string> argv_texts{command.program};
  argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
  auto env_texts = environment_with(command.env);
  auto argv = pointers_to(argv_texts);
  auto envp = pointers_to(env_texts);
  pid_t pid = -1;
  error = ::posix_spawnp(&pid, command.program.c_str(), setup.actions(), setup.attributes(),
                         argv.data(), envp.data());
  if (error != 0) fail(error, SpawnError::Cause::kProgram);
  close_fd(out.write);
  close_fd(err.write);
  return {pid, out.read, err.read};
}

ExitStatus decode_wait_status(int raw) {
  if (WIFEXITED(raw)) return {WEXITSTATUS(raw), 0};
  if (WIFSIGNALED(raw)) return {-1, WTERMSIG(raw)};
  return {};
}

}  // namespace fernwick::platform::detail
