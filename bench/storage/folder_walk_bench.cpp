// Measures dir_size on a chain of nested folders (1,500 levels unless told) with a link at the
// bottom back to the top, and prints the time and the process's peak resident memory.
//
//   storage_bench [levels]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/fork_join.h"
#include "installations/storage/folder_walk.h"

namespace {

namespace fs = std::filesystem;

long peak_resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int levels = argc > 1 ? std::atoi(argv[1]) : 1500;
  const fs::path root = fs::temp_directory_path() / "fernwick-storage-bench";
  fs::remove_all(root);
  fs::create_directories(root);
  fs::path deepest = root;
  for (int level = 0; level < levels; ++level) fs::create_directory(deepest /= "d");
  std::ofstream(deepest / "bottom.bin") << "x";
  fs::create_directory_symlink(root, deepest / "to-top");

  const long before = peak_resident_kib();
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t bytes =
      fernwick::installations::storage::dir_size(root, fernwick::ForkJoinPool::shared());
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "dir_size of a %d-level chain: %llu bytes in %.1f ms; peak resident %.1f MiB "
      "(%.1f MiB before)\n",
      levels, static_cast<unsigned long long>(bytes), ms, peak_resident_kib() / 1024.0,
      before / 1024.0);
  fs::remove_all(root);
  return 0;
}
