#include "app/startup_loader.h"

#include <exception>
#include <string>

#include "app/startup_steps.h"
#include "core/log.h"

namespace fernwick::app {

// A step that fails (a folder setting that cannot be used, say) is logged and the rest still
// run: the page waits for `launcher:start` from the last step.
boost::asio::awaitable<void> startup_loader() {
  for (const StartupStep& step : startup_steps()) {
    std::string failure;
    try {
      co_await step.run();
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (!failure.empty()) {
      log::logger("").error("Start-up step \"{}\" failed: {}", step.name, failure);
    }
  }
}

}  // namespace fernwick::app
