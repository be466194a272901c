// Adds the same mods to two installations through the shared content store, the way the page's
// add command does, so that run.sh can measure with du what the second installation costs.
// Usage: content_disk_bench MODS_FOLDER WORK_FOLDER
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "store/content_stores.h"
#include "installations/content/content_folder_ops.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MODS_FOLDER WORK_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path mods = argv[1];
  const fs::path work = argv[2];
  fs::remove_all(work);
  std::vector<std::string> jars;
  for (const auto& entry : fs::directory_iterator(mods)) {
    if (entry.path().extension() == ".jar") jars.push_back(entry.path().string());
  }
  fernwick::store::ContentStores stores(work / "data");
  for (const char* installation : {"a", "b"}) {
    const auto start = std::chrono::steady_clock::now();
    fernwick::installations::content::add_content_files(
        work / installation / "mods", jars, fernwick::installations::content::kMods, stores);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::printf("added %zu jars to installation %s in %lld ms\n", jars.size(), installation,
                static_cast<long long>(ms));
  }
  return 0;
}
