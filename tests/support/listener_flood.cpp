#include "support/listener_flood.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <thread>

#include <boost/asio/write.hpp>

#include "support/raw_client.h"

namespace fernwick::test {

namespace asio = boost::asio;
using asio::ip::tcp;

IdleFlood::IdleFlood(std::uint16_t port, std::size_t count, std::string_view bytes) {
  const tcp::endpoint listener(asio::ip::make_address_v4("127.0.0.1"), port);
  sockets_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    tcp::socket socket(io_);
    boost::system::error_code ec;
    socket.connect(listener, ec);
    if (ec) break;
    asio::write(socket, asio::buffer(bytes), ec);  // a connection the listener dropped at once
    sockets_.push_back(std::move(socket));
  }
}

bool IdleFlood::wait_until_all_closed(std::chrono::milliseconds limit) {
  std::size_t closed = 0;
  std::vector<std::array<char, 512>> buffers(sockets_.size());
  std::function<void(std::size_t)> read = [&](std::size_t i) {
    sockets_[i].async_read_some(asio::buffer(buffers[i]),
                                [&, i](const boost::system::error_code& ec, std::size_t) {
                                  if (ec == asio::error::operation_aborted) return;
                                  if (ec) {
                                    ++closed;
                                    return;
                                  }
                                  read(i);
                                });
  };
  for (std::size_t i = 0; i < sockets_.size(); ++i) read(i);
  io_.restart();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (closed < sockets_.size() && std::chrono::steady_clock::now() < deadline) {
    io_.run_for(std::chrono::milliseconds(50));
  }
  for (auto& socket : sockets_) {
    boost::system::error_code ignored;
    socket.cancel(ignored);
  }
  io_.restart();
  io_.run();
  return closed == sockets_.size();
}

std::optional<std::string> exchange_within(std::uint16_t port, std::string_view request,
                                           std::chrono::milliseconds limit) {
  RawConnection connection(port);
  connection.write(request);
  return connection.read_until_closed_within(limit);
}

std::string flood_around_deadline(ListenerChild& child, std::string_view head,
                                  std::chrono::milliseconds deadline) {
  for (int round = 0; round < 16 && child.state() == "running"; ++round) {
    IdleFlood flood(child.port(), 1000, head);
    std::this_thread::sleep_for(deadline - std::chrono::milliseconds(40 - 5 * round));
  }
  return child.state();
}

ListenerChild::ListenerChild(std::uint64_t file_limit,
                             const std::function<std::uint16_t()>& start) {
  std::array<int, 2> pipe_ends{};
  if (::pipe(pipe_ends.data()) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(pipe_ends[0]);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (file_limit != 0) {
      rlimit limit{};
      ::getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(file_limit);
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
    }
    const std::uint16_t port = start();
    if (::write(pipe_ends[1], &port, sizeof port) != sizeof port) ::_exit(4);
    ::close(pipe_ends[1]);
    for (;;) ::pause();
  }
  ::close(pipe_ends[1]);
  const auto got = ::read(pipe_ends[0], &port_, sizeof port_);
  ::close(pipe_ends[0]);
  if (got != sizeof port_ || port_ == 0) {
    throw std::runtime_error("the listener child did not start: " + state());
  }
}

ListenerChild::~ListenerChild() {
  if (state() == "running") {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::string ListenerChild::state() {
  if (ended_) return *ended_;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == 0) return "running";
  if (done < 0) {
    ended_ = "lost";
  } else if (WIFSIGNALED(status)) {
    ended_ = "killed by signal " + std::to_string(WTERMSIG(status));
  } else {
    ended_ = "exited with " + std::to_string(WEXITSTATUS(status));
  }
  return *ended_;
}

}  // namespace fernwick::test
