// The launcher's process entry.

#include <string>
#include <vector>

#include "app/launcher.h"

int main(int argc, char** argv) {
  return fernwick::app::run_launcher(std::vector<std::string>(argv + 1, argv + argc));
}
