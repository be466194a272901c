// What the benchmarks that drive the built launcher share: starting it headless in a home of
// their own, reaching its page bridge through the runtime file, and stopping it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "platform/process.h"

namespace fernwick::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;

struct Bridge {
  std::uint16_t port = 0;
  std::string secret;
};

inline std::optional<Bridge> read_bridge(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  try {
    const auto json = nlohmann::json::parse(in);
    const std::string url = json.at("url");
    return Bridge{static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1))),
                  json.at("secret")};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// One keep-alive client of the bridge.
class Client {
 public:
  explicit Client(const Bridge& bridge) : stream_(io_), bridge_(bridge) {
    stream_.connect({asio::ip::make_address_v4("127.0.0.1"), bridge.port});
  }

  std::string call(const std::string& name, const std::string& payload = "{}") {
    http::request<http::string_body> request{http::verb::post, "/ipc/" + name, 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(bridge_.port));
    request.set(http::field::authorization, "Bearer " + bridge_.secret);
    request.set(http::field::content_type, "application/json");
    request.body() = payload;
    request.prepare_payload();
    http::write(stream_, request);
    http::response<http::string_body> response;
    http::read(stream_, buffer_, response);
    return response.body();
  }

 private:
  asio::io_context io_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  Bridge bridge_;
};

// Processor time the process's threads have used so far (/proc/<pid>/task/*/schedstat): unlike
// the time to `launcher:start`, it hardly moves with what else the machine runs.
inline double processor_ms(int pid) {
  double ns = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double running = 0;
    if (schedstat >> running) ns += running;
  }
  return ns / 1e6;
}

struct Started {
  fernwick::platform::Process process;
  Bridge bridge;
  double ms_to_launcher_start;
  /// Processor time of all the launcher's threads until `launcher:start`.
  double processor_ms_to_launcher_start;
};

// Starts the launcher and polls until it answers that `launcher:start` was emitted. With
// `file_limit`, the launcher runs under prlimit with that soft and hard open-file limit.
// `env` is set on top of the headless environment; `prepare` seeds the fresh home.
inline Started start(asio::io_context& io, const std::string& binary, const fs::path& home,
                     std::optional<int> file_limit = std::nullopt,
                     const std::vector<std::pair<std::string, std::string>>& env = {},
                     const std::function<void(const fs::path&)>& prepare = {}) {
  fs::remove_all(home);
  fs::create_directories(home);
  if (prepare) prepare(home);
  fernwick::platform::Command command;
  command.program = binary;
  if (file_limit) {
    command.program = "prlimit";
    command.args = {"--nofile=" + std::to_string(*file_limit) + ":" + std::to_string(*file_limit),
                    binary};
  }
  command.env = {{"HOME", home.string()},
                 {"XDG_STATE_HOME", (home / "state").string()},
                 {"DISPLAY", ""},
                 {"WAYLAND_DISPLAY", ""}};
  command.env.insert(command.env.end(), env.begin(), env.end());
  command.stdout_mode = fernwick::platform::Output::kNull;
  command.stderr_mode = fernwick::platform::Output::kNull;
  const auto begin = std::chrono::steady_clock::now();
  auto process = fernwick::platform::Process::spawn(io.get_executor(), command);
  std::optional<Bridge> bridge;
  while (!(bridge = read_bridge(home / ".fernwick" / "runtime" / "bridge.json"))) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  Client client(*bridge);
  while (client.call("has_launcher_start") != "true") {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  const double processor = processor_ms(process.pid());
  return {std::move(process), *bridge, ms, processor};
}

inline void stop(Started& started) {
  std::system(("kill -TERM " + std::to_string(started.process.pid())).c_str());
  started.process.wait_blocking();
}

}  // namespace fernwick::bench
