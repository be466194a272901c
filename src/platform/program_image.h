#pragma once

#include <cstdint>
#include <string>

namespace fernwick::platform {

/// Where the running program's own code is loaded and which build it is: what a crash report
/// needs so that its instruction addresses can be matched to the program's debug files.
struct ProgramImage {
  std::uintptr_t load_address = 0;
  std::string build_id;  ///< lower-case hex of the GNU build id; empty when it has none
};

/// The running program's image.
ProgramImage program_image();

}  // namespace fernwick::platform
