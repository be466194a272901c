#include "game/tools/visualvm.h"

#include <exception>

#include <fmt/format.h>

#include "archive/extract_archive.h"
#include "core/log.h"
#include "core/runtime.h"
#include "net/http/send_with_retry.h"
#include "net/http/status_text.h"
#include "platform/atomic_file.h"
#include "platform/process.h"

namespace fernwick::game::tools {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

auto& profiler_log() { return log::logger("profiler"); }

fs::path kept_archive(const fs::path& tools_dir) {
  return tools_dir / (std::string(kVisualVmName) + ".zip");
}

bool installed(const VisualVmSource& source) {
  std::error_code error;
  return fs::is_regular_file(visualvm_executable(source.tools_dir), error) &&
         file_matches_pin(kept_archive(source.tools_dir), source.archive);
}

/// Unpacks the checked archive into a fresh folder beside the installed one and swaps it in;
/// nothing of a failed attempt stays behind. Blocking.
std::expected<void, std::string> install_archive(const VisualVmSource& source,
                                                 const std::string& bytes) {
  const auto& tools = source.tools_dir;
  const fs::path staging = tools / (std::string(".") + kVisualVmName + ".extracting");
  const fs::path archive = tools / (std::string(kVisualVmName) + ".zip.part");
  std::error_code ignored;
  const auto clean_up = [&] {
    fs::remove_all(staging, ignored);
    fs::remove(archive, ignored);
  };
  clean_up();
  try {
    platform::atomic_write_file(archive, bytes);
    auto extracted = archive::extract_archive(archive, staging);
    if (!extracted) throw std::runtime_error(extracted.error().what());
    const fs::path unpacked_program = visualvm_executable(staging);
    if (!fs::is_regular_file(unpacked_program)) {
      clean_up();
      return std::unexpected(fmt::format("VisualVM executable not found after extraction at {}",
                                         visualvm_executable(tools).string()));
    }
    fs::permissions(unpacked_program,
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::remove_all(tools / kVisualVmName);
    fs::rename(staging / kVisualVmName, tools / kVisualVmName);
    fs::rename(archive, kept_archive(tools));
  } catch (const std::exception& failure) {
    clean_up();
    return std::unexpected(fmt::format("Failed to extract VisualVM: {}", failure.what()));
  }
  clean_up();
  return {};
}

}  // namespace

fs::path visualvm_executable(const fs::path& tools_dir) {
  return tools_dir / kVisualVmName / "bin" / "visualvm";
}

asio::awaitable<std::expected<fs::path, std::string>> ensure_visualvm(VisualVmSource source) {
  const auto executable = visualvm_executable(source.tools_dir);
  const bool ready =
      co_await run_blocking("VisualVM check", [&source] { return installed(source); });
  if (ready) co_return executable;
  if (source.archive.sha256.empty()) {
    co_return std::unexpected(std::string("No pinned checksum of the VisualVM archive is known"));
  }

  profiler_log().info("Downloading VisualVM {}...", kVisualVmVersion);
  net::http::RequestOptions options;
  options.url = source.archive.url;
  options.context = "VisualVM";
  options.timeout = std::chrono::minutes(10);
  net::http::RawResponse response;
  try {
    response = co_await net::http::send_with_retry(std::move(options));
  } catch (const std::exception& failure) {
    co_return std::unexpected(fmt::format("Failed to download VisualVM: {}", failure.what()));
  }
  if (response.status < 200 || response.status > 299) {
    co_return std::unexpected(
        fmt::format("VisualVM download failed: HTTP {}", net::http::status_text(response.status)));
  }
  if (!matches_pin(response.body, source.archive)) {
    co_return std::unexpected(fmt::format(
        "The VisualVM archive does not match its pinned SHA-256 ({} bytes)", response.body.size()));
  }
  std::error_code error;
  fs::create_directories(source.tools_dir, error);
  if (error) {
    co_return std::unexpected(fmt::format("Failed to create tools directory: {}", error.message()));
  }
  auto unpacked = co_await run_blocking("VisualVM extraction", [&source, &response] {
    return install_archive(source, response.body);
  });
  if (!unpacked) co_return std::unexpected(unpacked.error());
  profiler_log().info("VisualVM installed at {}", executable.string());
  co_return executable;
}

std::expected<void, std::string> launch_visualvm(const fs::path& executable, int pid) {
  profiler_log().info("Launching VisualVM for PID {}", pid);
  platform::Command command;
  command.program = executable.string();
  command.args = {"--openpid", std::to_string(pid)};
  command.stdout_mode = platform::Output::kNull;
  command.stderr_mode = platform::Output::kNull;
  try {
    // Not tied to the launch: the process is reaped in the background and outlives the game.
    asio::io_context unused;
    platform::Process::spawn(unused.get_executor(), command);
  } catch (const std::exception& failure) {
    return std::unexpected(fmt::format("Failed to launch VisualVM: {}", failure.what()));
  }
  return {};
}

}  // namespace fernwick::game::tools
