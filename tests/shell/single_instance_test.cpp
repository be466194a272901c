/*
 * Exercises the hand-over between a later launch and the instance already running, over a real
 * local socket in a temporary home. The listener serves on a background thread that runs the
 * io_context, while the test thread plays the later launch and waits for the reply. Launches are
 * recorded before the reply is returned, so they can be inspected once a hand-over has succeeded.
 */
#include "shell/single_instance.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/write.hpp>

#include "core/error.h"
#include "support/temp_home.h"

namespace fernwick::shell {
namespace {

namespace asio = boost::asio;

// The work guard keeps run() from returning while there is nothing to do. io_ and guard_ are
// declared before thread_ because the thread starts running during construction.
class SingleInstanceTest : public ::testing::Test {
 protected:
  SingleInstanceTest() : socket_(home_.path() / "instance.sock"), thread_([this] { io_.run(); }) {}
  ~SingleInstanceTest() override {
    listener_.reset();
    guard_.reset();
    io_.stop();
    // A std::thread that is still joinable when destroyed ends the program, so the loop is stopped
    // first and then joined.
    thread_.join();
  }

  // The handler runs on the io thread, hence the lock around launches_. Set reply_ before calling
  // this, since tests write it without the lock.
  void listen() {
    listener_ = std::make_unique<InstanceListener>(io_, socket_, [this](LaunchRequest launch) {
      std::lock_guard lock(mutex_);
      launches_.push_back(std::move(launch));
      return reply_;
    });
  }

  std::vector<LaunchRequest> launches() {
    std::lock_guard lock(mutex_);
    return launches_;
  }

  test::TempHome home_;
  std::filesystem::path socket_;
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_{io_.get_executor()};
  std::thread thread_;
  std::unique_ptr<InstanceListener> listener_;
  std::mutex mutex_;
  std::vector<LaunchRequest> launches_;
  std::string reply_;
};

TEST_F(SingleInstanceTest, ALaterLaunchReachesTheFirstInstance) {
  // Nobody listens yet, so there is no instance to hand over to and the caller would carry on as
  // the first.
  EXPECT_FALSE(hand_over_to_running_instance(socket_, {{"x"}, "/"}));
  listen();
  ASSERT_TRUE(
      hand_over_to_running_instance(socket_, {{"fernwick://join/abcdefghij", "--a"}, "/w"}));
  // An empty reply is still a reply: it differs from the empty optional that means no instance is
  // running.
  EXPECT_EQ(hand_over_to_running_instance(socket_, {{}, ""}), "");
  const auto seen = launches();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].args, (std::vector<std::string>{"fernwick://join/abcdefghij", "--a"}));
  EXPECT_EQ(seen[0].cwd, "/w");
  EXPECT_TRUE(seen[1].args.empty());
}

// The running instance's answer reaches the later launch of the same user whole: a new address
// to open the page with, much longer than one read.
TEST_F(SingleInstanceTest, TheLaterLaunchGetsTheRunningInstancesAnswer) {
  reply_ = "http://127.0.0.1:1234/auth?token=" + std::string(40000, 'a');
  listen();
  EXPECT_EQ(hand_over_to_running_instance(socket_, {{}, "/"}), reply_);
  EXPECT_EQ(launches().size(), 1u);
}

TEST_F(SingleInstanceTest, AStaleSocketIsReplacedAndALiveOneIsNot) {
  { std::ofstream(socket_) << "left over"; }
  listen();
  EXPECT_TRUE(hand_over_to_running_instance(socket_, {{"a"}, ""}));
  asio::io_context other;
  // The first listener still answers on this path, so a second one must fail and leave the socket
  // as it was; the hand-over after it proves that.
  EXPECT_THROW(InstanceListener(other, socket_, [](LaunchRequest) { return std::string(); }),
               Error);
  EXPECT_TRUE(hand_over_to_running_instance(socket_, {{"b"}, ""}));
  listener_.reset();
  // Destroying the listener removes its socket file, and a later launch finds no instance.
  EXPECT_FALSE(std::filesystem::exists(socket_));
  EXPECT_FALSE(hand_over_to_running_instance(socket_, {{"c"}, ""}));
}

TEST_F(SingleInstanceTest, AGarbledLaunchIsIgnoredAndTheNextOneArrives) {
  listen();
  // One text is not JSON, one is very long and deeply nested, and one is valid JSON with the wrong
  // types.
  for (const std::string& garbage :
       {std::string("not json"), std::string(70000, '['), std::string(R"({"args":"x","cwd":1})")}) {
    asio::io_context io;
    asio::local::stream_protocol::socket client(io);
    client.connect(asio::local::stream_protocol::endpoint(socket_.string()));
    // The listener may hang up before the long text is fully written, so a write error is no
    // failure here.
    boost::system::error_code ignored;
    asio::write(client, asio::buffer(garbage), ignored);
  }
  ASSERT_TRUE(hand_over_to_running_instance(socket_, {{"after"}, ""}));
  const auto seen = launches();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].args, std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace fernwick::shell
