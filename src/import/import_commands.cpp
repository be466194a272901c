/*
 * Exposes launcher detection, instance scanning and the two kinds of import as named commands.
 * Arguments arrive as small records whose serde descriptions stand beside them, and the work
 * itself is done by the shared import service. Detection and scanning call the service directly in
 * the coroutine, while the imports register a cancel token under their operation id and run on the
 * blocking pool.
 */
#include "import/import_commands.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "cancellation/cancellation_registry.h"
#include "command/frame.h"
#include "core/runtime.h"
#include "import/import_service.h"
#include "import/instance/import_error.h"
#include "util/file/file_name.h"

namespace fernwick::import {

struct ScanArgs {
  std::string kind;
  std::optional<std::string> root;
};

struct ImportLauncherArgs {
  std::string kind;
  std::optional<std::string> root;
  std::vector<std::string> ids;
};

struct ImportArchiveArgs {
  std::string path;
};

}  // namespace fernwick::import

// A specialisation has to stand in a namespace that encloses the template, so the import namespace
// is closed here and reopened below; it must also come before the first code that uses the record.
template <>
struct fernwick::serde::Record<fernwick::import::ScanArgs> {
  using T = fernwick::import::ScanArgs;
  static constexpr std::string_view name = "ScanArgs";
  static constexpr auto fields = std::tuple{field("kind", &T::kind), field("root", &T::root)};
};

template <>
struct fernwick::serde::Record<fernwick::import::ImportLauncherArgs> {
  using T = fernwick::import::ImportLauncherArgs;
  static constexpr std::string_view name = "ImportLauncherArgs";
  static constexpr auto fields =
      std::tuple{field("kind", &T::kind), field("root", &T::root), field("ids", &T::ids)};
};

template <>
struct fernwick::serde::Record<fernwick::import::ImportArchiveArgs> {
  using T = fernwick::import::ImportArchiveArgs;
  static constexpr std::string_view name = "ImportArchiveArgs";
  static constexpr auto fields = std::tuple{field("path", &T::path)};
};

namespace fernwick::import {
namespace {

namespace asio = boost::asio;

// Runs import work on the blocking pool; a failure that is not the import's own text (the task
// panicked or was dropped) reads "Import task failed: {}".
template <class F>
asio::awaitable<std::invoke_result_t<F&>> run_import(F work) {
  // Only failures of the task itself are rewrapped; an ImportError thrown by the work passes
  // through with its own text.
  try {
    // Named apart from the co_await: g++ 12 destroys temporaries of an awaited expression twice.
    auto task = run_blocking("Import", std::move(work));
    co_return co_await std::move(task);
  } catch (const BlockingTaskError& e) {
    throw instance::ImportError(fmt::format("Import task failed: {}", e.what()));
  }
}

asio::awaitable<std::vector<DetectedLauncher>> detect_launchers() {
  co_return IMPORT_SERVICE.get().detect_launchers();
}

asio::awaitable<std::vector<instance::ImportableInstance>> scan_launcher_instances(ScanArgs args) {
  co_return IMPORT_SERVICE.get().scan_launcher_instances(args.kind, args.root);
}

asio::awaitable<ImportResult> import_launcher_instances(ImportLauncherArgs args) {
  const ImportService& service = IMPORT_SERVICE.get();
  // Resolved before anything is registered, so a throw here leaves no cancel registration behind.
  const sources::ResolvedSource source = service.resolve(args.kind, args.root);
  // Must live until the work has ended, as the token comes from it. The key equals the operation
  // id sent with progress, so an import of kind "prism" is cancelled as "import:prism".
  cancellation::CancelRegistration registration(fmt::format("import:{}", args.kind));
  const cancellation::CancelToken token = registration.token();
  const std::string operation_id = fmt::format("import:{}", args.kind);
  // The lambda borrows locals of this coroutine, so the task is awaited here rather than handed
  // on.
  auto task =
      run_import([&] { return service.import_instances(source, args.ids, operation_id, token); });
  co_return co_await std::move(task);
}

asio::awaitable<installations::registry::Installation> import_modpack_archive(
    ImportArchiveArgs args) {
  const ImportService& service = IMPORT_SERVICE.get();
  const std::filesystem::path archive = util::file::checked_path(args.path);
  const std::string operation_id = archive::archive_operation_id(archive);
  // Registered under the same id that progress carries: the bare file name, so /tmp/pack.zip is
  // cancelled as pack.zip.
  cancellation::CancelRegistration registration(operation_id);
  const cancellation::CancelToken token = registration.token();
  auto task = run_import([&] { return service.import_archive(archive, operation_id, token); });
  co_return co_await std::move(task);
}

}  // namespace

command::CommandTable import_commands() {
  return {
      command::task_command("detect_launchers", &detect_launchers),
      command::task_command("scan_launcher_instances", &scan_launcher_instances),
      command::task_command("import_launcher_instances", &import_launcher_instances),
      command::task_command("import_modpack_archive", &import_modpack_archive),
  };
}

}  // namespace fernwick::import
