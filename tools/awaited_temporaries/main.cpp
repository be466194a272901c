// Fails the build on every full-expression in the sources that awaits and makes a temporary
// g++ 12 destroys twice (awaited_temporaries.h). Prints one line per finding:
//   <file>:<line>: <reason>
//
// usage: fernwick_awaited_temporaries [--stamp <file>] <folder>...

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "awaited_temporaries.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Searches each folder with all its subfolders and keeps regular files ending in .cpp or .h.
std::vector<fs::path> sources_below(const std::vector<fs::path>& folders) {
  std::vector<fs::path> files;
  for (const auto& folder : folders) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const auto extension = entry.path().extension();
      if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
        files.push_back(entry.path());
      }
    }
  }
  // Directory iteration has no specified order; sorting makes the findings come out in the same
  // order on each run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> folders;
  std::string stamp;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // A --stamp with nothing after it falls through and is taken as a folder name.
    if (argument == "--stamp" && i + 1 < argc) {
      stamp = argv[++i];
    } else {
      folders.emplace_back(argument);
    }
  }
  if (folders.empty()) {
    std::fprintf(stderr, "usage: %s [--stamp <file>] <folder>...\n", argv[0]);
    return 2;
  }
  const auto files = sources_below(folders);
  std::vector<std::string> texts;
  std::set<std::string, std::less<>> aliases;
  // Every file is read before the first check, because an alias declared in one file may be used
  // in another that sorts earlier. texts[i] stays paired with files[i].
  for (const auto& file : files) {
    texts.push_back(read_file(file));
    aliases.merge(fernwick::tools::coroutine_type_aliases(texts.back()));
  }
  int findings = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (const auto& found : fernwick::tools::find_awaited_temporaries(texts[i], aliases)) {
      std::printf("%s:%d: %s\n", files[i].c_str(), found.line, found.reason.c_str());
      ++findings;
    }
  }
  // The exit status is 1 for findings, 2 for wrong usage and 0 otherwise, which is what makes the
  // build stop.
  if (findings > 0) {
    std::printf(
        "%d awaited temporaries: name each apart in a local declared before the co_await "
        "(docs/building.md)\n",
        findings);
    return 1;
  }
  // Written only when nothing was found, so a build rule that waits for the stamp is not satisfied
  // by a failed run. The unnamed stream closes the file at the end of the statement.
  if (!stamp.empty()) std::ofstream(stamp, std::ios::trunc) << "clean\n";
  return 0;
}
