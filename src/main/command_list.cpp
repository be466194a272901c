/*
 * Builds the application's command table by joining the shell, config and util tables in that
 * order.
 */
#include "main/command_list.h"

#include <iterator>

#include "config/config_command_table.h"
#include "main/shell_commands.h"
#include "util/page_commands/util_command_table.h"

namespace fernwick::app {
namespace {

// Takes table by value so that its entries can be moved out, not copied.
void append(command::CommandTable& all, command::CommandTable table) {
  all.insert(all.end(), std::make_move_iterator(table.begin()),
             std::make_move_iterator(table.end()));
}

}  // namespace

command::CommandTable all_commands() {
  command::CommandTable all;
  append(all, shell_commands());
  append(all, config::config_commands());
  append(all, util::util_commands());
  return all;
}

}  // namespace fernwick::app
