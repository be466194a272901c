/*
 * Runs one installer processor, a Java program taken from the libraries folder, and checks the
 * files it promises to write. Outputs are resolved first, with placeholders substituted and paths
 * confined to the game folder; if all are already in place the run is skipped. Otherwise the class
 * path and arguments are assembled, the program runs under a time limit, and its exit status and
 * output digests decide the result. A separate query reports which outputs still need work without
 * running anything.
 */
#include "game/loaders/processor_run.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/log.h"
#include "game/loaders/forge_installer_log.h"
#include "game/loaders/maven_path.h"
#include "game/loaders/processor_values.h"
#include "net/http/sha1.h"
#include "platform/platform_error.h"
#include "platform/system_info.h"
#include "util/file/path_inside.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kOutputShownInError = 4000;

std::string_view tail(std::string_view text) {
  // Keeps the end of a long output, so the last lines before a failure stay in the message.
  return text.size() <= kOutputShownInError ? text : text.substr(text.size() - kOutputShownInError);
}

struct ExpectedOutput {
  fs::path path;
  std::string sha1;
};

/// An output's path below the game folder. The profile names the outputs, and one whose SHA-1
/// does not match is deleted: a path elsewhere (absolute, relative to the working folder, or
/// climbing out) is refused before anything runs.
std::expected<fs::path, std::string> output_in_game_folder(const fs::path& game_dir,
                                                           const std::string& path) {
  const fs::path given(path);
  // The comparison is purely textual: under /game, "/game/libraries/a.jar" becomes
  // "libraries/a.jar", while "/other/a.jar" becomes "../other/a.jar". A path that isn't absolute
  // is replaced by an empty one.
  const fs::path relative = given.is_absolute() ? given.lexically_relative(game_dir) : fs::path();
  auto inside = util::file::path_inside(game_dir, relative.generic_string());
  if (!inside)
    return std::unexpected(
        fmt::format("its output {} is not inside the game folder {}", path, game_dir.string()));
  return inside;
}

std::expected<std::vector<ExpectedOutput>, std::string> expected_outputs(
    const Processor& processor, const ProcessorEnvironment& environment) {
  std::vector<ExpectedOutput> outputs;
  for (const auto& [path_text, sha1_text] : processor.outputs) {
    auto path = substitute_argument(path_text, *environment.values, environment.libraries_dir);
    if (!path) return std::unexpected(path.error());
    // The check follows substitution, because a placeholder's value can change where the path
    // leads.
    auto confined = output_in_game_folder(environment.game_dir, *path);
    if (!confined) return std::unexpected(confined.error());
    auto sha1 = substitute_argument(sha1_text, *environment.values, environment.libraries_dir);
    if (!sha1) return std::unexpected(sha1.error());
    outputs.push_back({std::move(*confined), *sha1});
  }
  return outputs;
}

bool output_in_place(const ExpectedOutput& output) {
  const auto digest = net::http::sha1_of_file(output.path);
  // A file without a digest counts as not in place.
  return digest && net::http::digest_matches(*digest, output.sha1);
}

bool outputs_in_place(const std::vector<ExpectedOutput>& outputs) {
  // all_of is true for an empty list, so without the first test a processor that declares no
  // outputs would never run.
  return !outputs.empty() && std::ranges::all_of(outputs, output_in_place);
}

}  // namespace

// Joins the manifest's folded lines first, then looks for the key at the start of a line. Matching
// is case-sensitive, and a key with an empty value doesn't end the search.
std::optional<std::string> main_class_of_manifest(std::string_view manifest) {
  std::string unfolded;
  for (std::size_t at = 0; at < manifest.size(); ++at) {
    if (manifest[at] == '\r') continue;
    // A line break followed by one space continues the line, and both are dropped: "Main-Class:
    // org.de\r\n mo.Main" reads as "Main-Class: org.demo.Main". Carriage returns were skipped
    // above, so both line endings work.
    if (manifest[at] == '\n' && at + 1 < manifest.size() && manifest[at + 1] == ' ') {
      ++at;
      continue;
    }
    unfolded += manifest[at];
  }
  constexpr std::string_view kKey = "Main-Class:";
  std::size_t line_start = 0;
  while (line_start < unfolded.size()) {
    std::size_t line_end = unfolded.find('\n', line_start);
    // The last line may end without a line break.
    if (line_end == std::string::npos) line_end = unfolded.size();
    std::string_view line(unfolded.data() + line_start, line_end - line_start);
    if (line.starts_with(kKey)) {
      line.remove_prefix(kKey.size());
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      if (!line.empty()) return std::string(line);
    }
    line_start = line_end + 1;
  }
  return std::nullopt;
}

// An empty list has two meanings: every output matches, or the processor declares none. An output
// that can't be resolved fails the whole query.
std::expected<std::vector<fs::path>, std::string> outputs_not_in_place(
    const Processor& processor, const ProcessorEnvironment& environment) {
  auto outputs = expected_outputs(processor, environment);
  if (!outputs) return std::unexpected(outputs.error());
  std::vector<fs::path> missing;
  for (const auto& output : *outputs)
    if (!output_in_place(output)) missing.push_back(output.path);
  return missing;
}

std::expected<void, std::string> run_processor(const Processor& processor,
                                               const ProcessorEnvironment& environment) {
  auto fail = [&](std::string_view why) {
    return std::unexpected(fmt::format("Forge processor {} failed: {}", processor.jar, why));
  };
  // Resolving outputs before anything else means a bad path or placeholder stops the processor
  // before it can write. The same list is used again for the check after the run.
  auto outputs = expected_outputs(processor, environment);
  if (!outputs) return fail(outputs.error());
  if (outputs_in_place(*outputs)) {
    forge_installer_log().info("Processor {} skipped: its outputs are in place", processor.jar);
    return {};
  }

  auto jar = artifact_relative_path(processor.jar);
  if (!jar) return fail(jar.error());
  const fs::path jar_path = environment.libraries_dir / *jar;
  auto main_class = environment.main_class(jar_path);
  if (!main_class) return fail(main_class.error());

  // The processor's own jar comes first, so its classes win over those of the same name in later
  // entries.
  std::string classpath = jar_path.string();
  for (const auto& entry : processor.classpath) {
    auto path = artifact_relative_path(entry);
    if (!path) return fail(path.error());
    classpath += platform::kClassPathSeparator;
    classpath += (environment.libraries_dir / *path).string();
  }
  platform::Command command{.program = environment.java.string(),
                            .args = {"-cp", classpath, *main_class}};
  // Each argument stays a separate item, and one that can't be substituted stops the run before
  // the process starts.
  for (const auto& argument : processor.args) {
    auto value = substitute_argument(argument, *environment.values, environment.libraries_dir);
    if (!value) return fail(value.error());
    command.args.push_back(std::move(*value));
  }

  forge_installer_log().info("Running processor {}", processor.jar);
  ProcessorOutcome outcome;
  try {
    // Only a PlatformError becomes a failure text here; other exceptions pass to the caller.
    outcome = environment.run(command, environment.limit);
  } catch (const platform::PlatformError& error) {
    return fail(error.what());
  }
  // Standard output comes before the error stream, so the joined text doesn't show how their lines
  // interleaved. The log gets it whole, while failure messages carry only its tail.
  const std::string output = outcome.out + outcome.err;
  if (!output.empty())
    forge_installer_log().info("Processor {} output:\n{}", processor.jar, output);
  // The time limit is tested before the exit status, so a run that overran is reported as such and
  // not by how its process ended.
  if (outcome.timed_out)
    return fail(fmt::format(
        "it did not finish within {} s\n{}",
        std::chrono::duration_cast<std::chrono::seconds>(environment.limit).count(), tail(output)));
  // A nonzero signal takes precedence over the exit code in the message.
  if (!outcome.status.success())
    return fail(
        outcome.status.signal != 0
            ? fmt::format("it was ended by signal {}\n{}", outcome.status.signal, tail(output))
            : fmt::format("exit code {}\n{}", outcome.status.code, tail(output)));

  // A successful exit isn't enough: each declared output must exist with the expected digest. The
  // first one that fails ends the check.
  for (const auto& expected : *outputs) {
    auto actual = net::http::sha1_of_file(expected.path);
    if (!actual)
      return fail(fmt::format("it did not write {}\n{}", expected.path.string(), tail(output)));
    if (*actual != expected.sha1) {
      std::error_code ignored;
      // The mismatched file is deleted so that it doesn't remain as if it were a finished output;
      // a failed deletion doesn't hide the digest error.
      fs::remove(expected.path, ignored);
      return fail(fmt::format("{} has SHA-1 {}, expected {}", expected.path.string(), *actual,
                              expected.sha1));
    }
  }
  return {};
}

}  // namespace fernwick::game::loaders
