#pragma once

// Runs the built launcher headless in a temporary home and reaches its bridge through the
// runtime file it writes.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read_until.hpp>
#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "support/bridge_client.h"
#include "support/run_async.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace fernwick::test {

/// Polls `done` until it holds; false (and a test failure naming `what`) when kWaitLimit ran out.
template <class Predicate>
bool eventually(Predicate done, const char* what) {
  if (wait_until(done, kWaitLimit)) return true;
  ADD_FAILURE() << "gave up waiting: " << what;
  return false;
}

/// Waits for `process` (spawned on `io`) to end; kills it and fails the test when it is still
/// running after kWaitLimit.
inline platform::ExitStatus wait_bounded(boost::asio::io_context& io, platform::Process& process) {
  std::optional<platform::ExitStatus> status;
  boost::asio::co_spawn(io, process.wait(),
                        [&](std::exception_ptr, platform::ExitStatus s) { status = s; });
  io.restart();
  io.run_for(kWaitLimit);
  if (!status) {
    ADD_FAILURE() << "the launcher did not end";
    process.kill();
    io.restart();
    io.run_for(kWaitLimit);
  }
  return status.value_or(platform::ExitStatus{});
}

class LauncherProcess {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  /// `env` is set on top of the headless environment (a DISPLAY there makes a browser launch).
  /// With `stdout_mode` kPipe, the launcher's standard output goes to a pipe nobody reads.
  /// `program` is the built launcher unless a test runs a copy laid out otherwise.
  explicit LauncherProcess(std::vector<std::string> args = {}, const Environment& env = {},
                           platform::Output stdout_mode = platform::Output::kNull,
                           const std::filesystem::path& program = FERNWICK_BINARY)
      : process_(platform::Process::spawn(io_.get_executor(),
                                          command(std::move(args), env, stdout_mode, program))) {
    eventually([this] { return read_bridge_file(); }, "the launcher's bridge file");
  }

  ~LauncherProcess() {
    if (!ended_) process_.kill();
  }

  /// The launcher's command with the display variables emptied, so it runs headless. Unless the
  /// test set FERNWICK_HOST_MAP itself (in the process or in `env`), the outside services the
  /// launcher asks at start point at a closed loopback port, so no test reaches the internet.
  static platform::Command command(std::vector<std::string> args, const Environment& env = {},
                                   platform::Output stdout_mode = platform::Output::kNull,
                                   const std::filesystem::path& program = FERNWICK_BINARY) {
    platform::Command command;
    command.program = program;
    command.args = std::move(args);
    command.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    if (std::getenv("FERNWICK_HOST_MAP") == nullptr)
      command.env.emplace_back("FERNWICK_HOST_MAP", offline_host_map());
    for (const auto& [name, value] : env) {
      auto same = std::find_if(command.env.begin(), command.env.end(),
                               [&](const auto& entry) { return entry.first == name; });
      if (same == command.env.end())
        command.env.emplace_back(name, value);
      else
        same->second = value;
    }
    command.stdout_mode = stdout_mode;
    command.stderr_mode = platform::Output::kNull;
    return command;
  }

  /// Every address the launcher asks by itself at start, and the content services a search or
  /// download reaches without settings, sent to a closed port.
  static std::string offline_host_map() {
    const std::string down = "=http://127.0.0.1:" + std::to_string(refused_port());
    std::string map;
    for (const char* origin : {"https://piston-meta.mojang.com", "https://api.fernwick.app",
                               "https://files.minecraftforge.net", "https://meta.fabricmc.net",
                               "https://meta.quiltmc.org", "https://maven.neoforged.net",
                               "https://ipinfo.io", "https://content.fernwick.app",
                               "https://api.modrinth.com", "https://api.curseforge.com",
                               "https://cdn.modrinth.com"}) {
      map += std::string(origin) + down + ";";
    }
    // The analytics websocket of the product service.
    map += "wss://api.fernwick.app=ws://127.0.0.1:" + std::to_string(refused_port()) + ";";
    return map;
  }

  /// Runs a second launch to its end and answers its status.
  static platform::ExitStatus run_second(std::vector<std::string> args) {
    boost::asio::io_context io;
    auto second = platform::Process::spawn(io.get_executor(), command(std::move(args)));
    return wait_bounded(io, second);
  }

  static std::filesystem::path bridge_file() {
    return std::filesystem::path(std::getenv("HOME")) / ".fernwick" / "runtime" / "bridge.json";
  }

  /// Sends SIGTERM and waits for the process to end.
  platform::ExitStatus terminate() {
    ::kill(process_.pid(), SIGTERM);
    ended_ = true;
    return wait_bounded(io_, process_);
  }

  /// Kills the launcher at once (SIGKILL), as a crash or the system would, and waits for it.
  /// What it left (its bridge file among it) stays as it was.
  platform::ExitStatus kill_now() {
    ::kill(process_.pid(), SIGKILL);
    ended_ = true;
    return wait_bounded(io_, process_);
  }

  /// Whether the launcher is stopped (state T), as the stop shim leaves it at its point.
  bool stopped() const {
    std::ifstream stat("/proc/" + std::to_string(process_.pid()) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const auto end = text.rfind(')');
    return end != std::string::npos && text.size() > end + 2 && text[end + 2] == 'T';
  }

  /// The most memory the launcher has held so far (VmHWM), in KiB; 0 when it cannot be read.
  std::uint64_t peak_memory_kib() const { return status_kib("VmHWM:"); }
  /// The memory the launcher holds now (VmRSS), in KiB; 0 when it cannot be read.
  std::uint64_t resident_memory_kib() const { return status_kib("VmRSS:"); }

  /// Waits for the launcher to end by itself.
  platform::ExitStatus wait_for_exit() {
    ended_ = true;
    return wait_bounded(io_, process_);
  }

  /// The launcher's log file in the test's home.
  static std::filesystem::path log_file() {
    return std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "Fernwick" / "logs" /
           "Fernwick.log";
  }

  /// The next line of the launcher's standard output (without its line feed); only with
  /// `stdout_mode` kPipe. Fails the test and answers "" when none comes within kWaitLimit.
  std::string read_stdout_line() {
    std::optional<std::string> line;
    boost::asio::async_read_until(process_.stdout_pipe(), boost::asio::dynamic_buffer(stdout_),
                                  '\n', [&](boost::system::error_code error, std::size_t length) {
                                    if (error) {
                                      line = "";
                                      return;
                                    }
                                    line = stdout_.substr(0, length - 1);
                                    stdout_.erase(0, length);
                                  });
    io_.restart();
    io_.run_for(kWaitLimit);
    if (!line) ADD_FAILURE() << "no line on the launcher's standard output";
    return line.value_or("");
  }

  BridgeClient client() const { return {port_, secret_}; }
  int pid() const { return process_.pid(); }
  const nlohmann::json& runtime_file() const { return runtime_file_; }

 private:
  // A figure of /proc/<pid>/status by its field name ("VmRSS:"), in KiB.
  std::uint64_t status_kib(std::string_view field) const {
    std::ifstream status("/proc/" + std::to_string(process_.pid()) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with(field)) return std::stoull(line.substr(field.size()));
    }
    return 0;
  }

  bool read_bridge_file() {
    std::ifstream in(bridge_file());
    if (!in) return false;
    try {
      runtime_file_ = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception&) {
      return false;
    }
    const std::string url = runtime_file_.at("url");
    port_ = static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
    secret_ = runtime_file_.at("secret");
    return true;
  }

  boost::asio::io_context io_;
  platform::Process process_;
  nlohmann::json runtime_file_;
  std::uint16_t port_ = 0;
  std::string secret_;
  std::string stdout_;
  bool ended_ = false;
};

}  // namespace fernwick::test
