// The launch service of the running launcher, wired to the launcher's neighbours of a launch.
#include "app/launch_wiring.h"

#include "app/launch_neighbours.h"
#include "app/window_events.h"
#include "command/main_window_events.h"

namespace fernwick::app {

std::unique_ptr<game::session::LaunchService> wire_launch(boost::asio::any_io_executor executor,
                                                          std::string visualvm_sha256) {
  game::session::SessionDependencies dependencies{
      .hooks = {.events = command::main_window_events(),
                .host = launch_host(),
                .accounts = launch_accounts(),
                .installs = launch_installs(std::move(visualvm_sha256))},
      .fast_start_lists = fast_start_lists()};
  auto service =
      std::make_unique<game::session::LaunchService>(std::move(executor), std::move(dependencies));
  game::session::LAUNCH_SERVICE.set(service.get());
  // The games end in their own time when the launcher exits, so their worlds are saved. Their
  // ends then neither bring the main window back nor ask for another shutdown.
  set_end_games_on_exit([launches = service.get()] {
    disconnect_launch_from_shell();
    return launches->end_all();
  });
  return service;
}

}  // namespace fernwick::app
