#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace fernwick::app {

/// One named step of the start-up task.
struct StartupStep {
  std::string_view name;
  std::function<boost::asio::awaitable<void>()> run;
};

/// The steps of the start-up task, in the order they run. An area that must do something at
/// start-up appends its step here (startup_steps.cpp), ahead of the wait for the main window.
std::vector<StartupStep> startup_steps();

}  // namespace fernwick::app
