#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "serde/record.h"

namespace fernwick::shell {

/// What a launch hands to the instance that is already running.
struct LaunchRequest {
  std::vector<std::string> args;
  std::string cwd;
};

}  // namespace fernwick::shell

template <>
struct fernwick::serde::Record<fernwick::shell::LaunchRequest> {
  static constexpr std::string_view name = "LaunchRequest";
  static constexpr auto fields = std::tuple{field("args", &fernwick::shell::LaunchRequest::args),
                                            field("cwd", &fernwick::shell::LaunchRequest::cwd)};
};

namespace fernwick::shell {

/// The single-instance socket, instance.sock in the instance folder (reachable by the user only).
std::filesystem::path instance_socket_path();

/// Hands `request` to the instance listening on `socket` and waits until it has taken it;
/// answers what the instance replied (often nothing). None when no instance listens there (the
/// caller then is the first instance).
std::optional<std::string> hand_over_to_running_instance(const std::filesystem::path& socket,
                                                         const LaunchRequest& request);

/// The first instance's end: takes the launches of later processes and gives each to
/// `on_launch` on the io_context's thread; what it answers is sent back to that launch, and only
/// when the launch runs as the same user as this process (it may be an address that opens the
/// page). The socket file is removed on destruction.
class InstanceListener {
 public:
  using Handler = std::function<std::string(LaunchRequest)>;

  /// Binds `socket` (replacing a stale file that no instance listens on). Throws
  /// fernwick::Error when the socket cannot be bound.
  InstanceListener(boost::asio::io_context& context, std::filesystem::path socket,
                   Handler on_launch);
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace fernwick::shell
