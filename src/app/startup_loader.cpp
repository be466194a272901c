#include "app/startup_loader.h"

#include "app/startup_steps.h"

namespace fernwick::app {

boost::asio::awaitable<void> startup_loader() {
  for (const StartupStep& step : startup_steps()) co_await step.run();
}

}  // namespace fernwick::app
