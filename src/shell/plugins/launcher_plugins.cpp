#include "shell/plugins/launcher_plugins.h"

#include <iterator>

#include "shell/plugins/native_shell.h"

namespace fernwick::shell::plugins {
namespace {

void append(std::vector<Operation>& all, std::vector<Operation> more) {
  all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::vector<Operation> launcher_operations(const PluginServices& services) {
  std::vector<Operation> all;
  // The shell's core modules.
  append(all, app_operations(*services.context));
  append(all, event_operations());
  append(all, window_operations(*services.native));
  // The plugins in their order: single instance (the shell host's listener), deep links,
  // clipboard, dialogs, self-update (its own commands), OS information (a script at document
  // start), process, opener, file system (no operation the pages use), shortcut blocking (the
  // window's key filter).
  append(all, deep_link_operations(services.start_links));
  append(all, clipboard_operations(*services.native));
  append(all, dialog_operations(*services.native));
  append(all, process_operations(services.restart));
  append(all, opener_operations(services.open_url));
  return all;
}

}  // namespace fernwick::shell::plugins
