#include "game/tools/authlib_injector.h"

#include <chrono>
#include <exception>
#include <string>

#include "core/log.h"
#include "core/runtime.h"
#include "net/http/request.h"
#include "platform/atomic_file.h"

namespace fernwick::game::tools {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

auto& agent_log() { return log::logger("game::authlib_injector"); }

bool is_jar(const std::string& body) {
  return body.size() >= 4 && body.compare(0, 4, "PK\x03\x04", 4) == 0;
}

// The kept copy counts only when it is the pinned file: one that was changed on disk is never
// handed to the game.
bool kept_copy_usable(const AgentSource& source) {
  std::error_code error;
  if (!fs::is_regular_file(source.jar_path, error) || fs::file_size(source.jar_path, error) == 0) {
    return false;
  }
  if (file_matches_pin(source.jar_path, source.jar)) return true;
  agent_log().warn("authlib-injector: {} does not match its pinned SHA-256; fetching it again",
                   source.jar_path.string());
  return false;
}

}  // namespace

asio::awaitable<std::optional<fs::path>> ensure_authlib_injector(AgentSource source) {
  const bool usable = co_await run_blocking("authlib-injector check",
                                            [&source] { return kept_copy_usable(source); });
  if (usable) co_return source.jar_path;

  agent_log().info("authlib-injector: downloading from {}", source.jar.url);
  net::http::RequestOptions options;
  options.url = source.jar.url;
  options.context = "authlib-injector";
  options.max_attempts = 2;
  options.retry_delay = std::chrono::seconds(1);
  std::string body;
  try {
    body = co_await net::http::request_bytes(std::move(options));
  } catch (const std::exception& failure) {
    agent_log().warn("authlib-injector: download failed, playing without it: {}", failure.what());
    co_return std::nullopt;
  }
  if (!is_jar(body)) {
    agent_log().warn("authlib-injector: {} did not return a jar ({} bytes); playing without it",
                     source.jar.url, body.size());
    co_return std::nullopt;
  }
  if (!matches_pin(body, source.jar)) {
    agent_log().warn(
        "authlib-injector: {} does not match its pinned SHA-256 ({} bytes); playing without it",
        source.jar.url, body.size());
    co_return std::nullopt;
  }
  const auto folder = source.jar_path.parent_path();
  std::error_code error;
  if (!folder.empty()) fs::create_directories(folder, error);
  if (error) {
    agent_log().warn("authlib-injector: cannot create {}: {}", folder.string(), error.message());
    co_return std::nullopt;
  }
  try {
    co_await run_blocking("authlib-injector install",
                          [&] { platform::atomic_write_file(source.jar_path, body); });
  } catch (const std::exception& failure) {
    agent_log().warn("authlib-injector: cannot install the agent: {}", failure.what());
    co_return std::nullopt;
  }
  co_return source.jar_path;
}

}  // namespace fernwick::game::tools
